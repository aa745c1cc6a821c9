// The circuit's four values in their fields (R1 and R2 in ohm, L in henry,
// C in nF): read by the program's own reader in the worker, and the runs,
// the curve and the read-out computed for them from then on; a value that
// is not a positive finite number is refused beside its field, and the
// circuit stays as it was. "Design values" puts the design's back. While
// the values differ from the design's, the page says so beside the output
// and in the names of the downloads.
import {REPLY, REQUEST} from "../protocol.js";
import {request} from "./client.js";
import {$, say} from "./dom.js";
import {refreshFigures} from "./figures.js";
import {forgetGains} from "./readout.js";
import {compute} from "./run.js";
import {state} from "./state.js";

export const COMPONENT_FIELDS = ["component-r1", "component-r2", "component-l", "component-c"];
const NAMES = ["R1", "R2", "L", "C"];
const UNITS = ["Ω", "Ω", "H", "nF"];
// Why a field is refused, by the module's status (page_module.h).
const REFUSALS = ["", "is not one number", "is too large for a double", "must be above 0"];

// The texts the worker's circuit was last asked to take, and its answer.
let sent = null;
let timer = 0;

function texts() {
    return COMPONENT_FIELDS.map((id) => $(id).value);
}

const designTexts = () => COMPONENT_FIELDS.map((id) => $(id).defaultValue);

// Sends the fields' texts when they differ from those last sent; then
// (after the worker's answer) `then` if they were taken. Requests go to the
// worker in order, so a run asked for after this one is computed for them.
export function syncComponents(then = null) {
    const now = texts();
    if (sent !== null && now.every((text, i) => text === sent[i])) {
        return false;
    }
    sent = now;
    request("components", REQUEST.components, {texts: now}, (message) => {
        if (message.kind === REPLY.components) {
            taken(message, then);
        }
    });
    return true;
}

function taken(message, then) {
    COMPONENT_FIELDS.forEach((id, i) => {
        const refusal = REFUSALS[message.status[i]] ?? "";
        $(id).setAttribute("aria-invalid", refusal === "" ? "false" : "true");
        say($(id + "-message"), refusal === "" ? "" : NAMES[i] + " " + refusal + ": the circuit keeps its value.");
    });
    if (message.refused !== 0) {
        return;
    }
    state.components = {texts: sent.map((t) => t.trim()), design: message.design, values: message.values};
    state.coefficients = message.coefficients;
    forgetGains();
    state.defaultCurve = message.curve;
    state.shownCurve = message.curve;
    showNote();
    refreshFigures();
    if (then !== null) {
        then();
    }
}

// The circuit's values, as a note and as a part of the downloads' names.
export function circuitLabel() {
    const c = state.components;
    if (c === null || c.design) {
        return "";
    }
    return NAMES.map((name, i) => name + " = " + c.texts[i] + " " + UNITS[i]).join(", ");
}

export function downloadName(base, extension) {
    const c = state.components;
    if (c === null || c.design) {
        return base + "." + extension;
    }
    return base + "-" + NAMES.map((name, i) => name + "_" + c.texts[i]).join("-") + "nF." + extension;
}

function showNote() {
    const label = circuitLabel();
    const note = $("circuit-note");
    note.hidden = label === "";
    note.textContent = label === "" ? "" : "Computed for R1 = " + state.components.texts[0] + " Ω, R2 = " +
        state.components.texts[1] + " Ω, L = " + state.components.texts[2] + " H, C = " +
        state.components.texts[3] + " nF: not the design's circuit.";
}

export function initComponents() {
    for (const id of COMPONENT_FIELDS) {
        $(id).addEventListener("input", () => {
            clearTimeout(timer);
            timer = setTimeout(() => syncComponents(() => compute()), 300);
        });
    }
    $("design-values").addEventListener("click", () => {
        clearTimeout(timer);
        designTexts().forEach((text, i) => {
            $(COMPONENT_FIELDS[i]).value = text;
        });
        syncComponents(() => compute());
    });
}
