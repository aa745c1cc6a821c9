// The key figures beside the curve, each with how it is found: the
// program's gain at 0 Hz beside R1/(R1+R2), the limit at high frequency,
// the minimum from the program's own gains, the tank's natural frequency
// and Q (in double), and the crossings of a level the user sets (in dB;
// default -3 dB, below the high-frequency limit of 1), each a bracket of
// two neighbouring doubles found by bisection on the program's exact gains.
// They follow the component values.
import {REPLY, REQUEST} from "../protocol.js";
import {request} from "./client.js";
import {$} from "./dom.js";
import {state} from "./state.js";

const digits = (x) => Number(x.toPrecision(6)).toString();
let timer = 0;

export function refreshFigures() {
    if (!state.ready) {
        return;
    }
    request("figures", REQUEST.figures, {level: $("crossing-level").value}, (message) => {
        if (message.kind === REPLY.figures) {
            show(message);
        }
    });
}

function item(list, term, value, how) {
    const dt = document.createElement("dt");
    dt.textContent = term;
    const dd = document.createElement("dd");
    dd.textContent = value;
    const small = document.createElement("span");
    small.className = "how";
    small.textContent = " " + how;
    dd.appendChild(small);
    list.append(dt, dd);
}

function show({figures, zeroGain, minimum, level, crossings}) {
    const list = document.createElement("dl");
    item(list, "Gain at 0 Hz", zeroGain,
         "(the program's gain at 0; R1/(R1+R2) = " + digits(figures.zeroFrequencyGain) + " in double)");
    item(list, "At high frequency", "→ " + figures.highFrequencyGain,
         "(exactly: both real parts end in −R1·L·C·ω²)");
    item(list, "Minimum", minimum[1] + " at " + minimum[0] + " kHz",
         "(the lowest of the program's gains, narrowed over five sweeps of the default range)");
    item(list, "Tank's natural frequency", digits(figures.naturalFrequencyKhz) + " kHz",
         "(1/(2π√(LC)), in double)");
    item(list, "Tank's Q", digits(figures.quality), "(√(L/C)/R2, in double)");
    const levelText = $("crossing-level").value.trim();
    if (level === null) {
        item(list, "Crossings", "none", "(the level is not one number)");
    } else if (crossings.length === 0) {
        item(list, "Crossings of " + levelText + " dB", "none", "(the gain " + digits(level) +
             " is not crossed between 0 and 10^12 kHz)");
    }
    for (const c of crossings) {
        item(list, "Crossing of " + levelText + " dB (gain " + digits(level) + ")",
             "between " + c.low.text + " kHz (gain " + c.low.gain + ", " + (c.low.below ? "below" : "above") +
             ") and " + c.high.text + " kHz (gain " + c.high.gain + ", " + (c.high.below ? "below" : "above") + ")",
             "(bisection on the program's exact gains to two neighbouring doubles, " + c.asked + " gains)");
    }
    $("figures").replaceChildren(list);
}

export function initFigures() {
    $("crossing-level").addEventListener("input", () => {
        clearTimeout(timer);
        timer = setTimeout(refreshFigures, 300);
    });
}
