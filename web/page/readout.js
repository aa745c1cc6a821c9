// The read-out: the pointer, a touch or the arrow keys name a frequency on
// the axis, written with four digits; the worker computes the program's
// gain for that text, and the cross-hair stands at it. A click, a tap or
// Enter adds the frequency to the input.
import {REQUEST} from "../protocol.js";
import {request} from "./client.js";
import {curveWidth, decibels} from "./curve.js";
import {$, say, svg} from "./dom.js";
import {cursorDifference} from "./cursors.js";
import {phaseDegrees} from "./phase.js";
import {compute} from "./run.js";
import {state} from "./state.js";

const CURSOR_KEY_STEP = 0.01;
// A click waits this long for a second one before it adds its frequency.
const DOUBLE_CLICK_MS = 300;
let clickTimer = 0;
let cursor = null; // {text, gain}, the frequency named and its gain
let second = null; // the second cursor, {text, gain}, set by Shift+click or B
let cursorAt = 0.5; // where along the axis, from 0 to 1
let wanted = null; // the frequency's text named last
let addWhenKnown = false;
const known = new Map(); // gains by frequency text

// The read-out is announced when the keys move the cross-hair, not at every
// move of a pointer.
function pointTo(fraction, byKey = false) {
    const plot = state.plot;
    if (plot === null) {
        return;
    }
    $("readout").setAttribute("aria-live", byKey ? "polite" : "off");
    cursorAt = Math.min(1, Math.max(0, fraction));
    wanted = String(Number(plot.f(plot.left + cursorAt * (plot.right - plot.left)).toPrecision(4)));
    if (known.has(wanted)) {
        gainKnown(wanted);
        return;
    }
    const text = wanted;
    request("gain", REQUEST.gain, {text}, (message) => {
        if (message.text === undefined) {
            return; // failed: no gain to show
        }
        if (known.size > 5000) {
            known.clear();
        }
        known.set(text, message.gain);
        gainKnown(text);
    });
}

function gainKnown(text) {
    cursor = {text, gain: known.get(text)};
    showCursor();
    if (addWhenKnown) {
        addNamed();
    }
}

// The cross-hair at the frequency named, and its numbers in the read-out
// (but when the curve is only drawn again).
function showCursor(tell = true) {
    const marks = $("curve-cursor");
    const plot = state.plot;
    if (marks === null || plot === null || cursor === null || cursor.gain === null) {
        return;
    }
    const cx = plot.x(Number(cursor.text));
    const cy = plot.y(cursor.gain);
    marks.replaceChildren(
        svg("line", {class: "cursor", x1: cx, x2: cx, y1: plot.top, y2: plot.bottom}),
        svg("line", {class: "cursor", x1: plot.left, x2: plot.right, y1: cy, y2: cy}),
        svg("circle", {class: "cursor-point", cx, cy, r: 5}));
    if (second !== null) {
        const bx = plot.x(Number(second.text));
        marks.appendChild(svg("line", {class: "cursor cursor-b", x1: bx, x2: bx, y1: plot.top, y2: plot.bottom}));
    }
    if (tell) {
        say($("readout"), readoutText());
        showSecond();
    }
}

const phaseAt = (text) => (state.coefficients === null ? NaN : phaseDegrees(state.coefficients, Number(text)));

// The second cursor and the difference from the first to it.
function showSecond() {
    const out = $("readout-b");
    if (second === null || cursor === null || cursor.gain === null) {
        out.textContent = second === null ? "" : "Second cursor: " + second.text + " kHz, gain " + second.gain + ".";
        return;
    }
    const a = {frequency: Number(cursor.text), gain: Number(cursor.gain), phase: phaseAt(cursor.text)};
    const b = {frequency: Number(second.text), gain: Number(second.gain), phase: phaseAt(second.text)};
    const d = cursorDifference(a, b);
    say(out, "Second cursor: " + second.text + " kHz, gain " + second.gain + ", phase " + b.phase.toFixed(3) +
        "°. From the first to it: frequency ratio " + (d.ratio === null ? "none" : d.ratio.toPrecision(6)) +
        ", Δ gain " + d.deltaGain.toPrecision(6) + ", Δ dB " + d.deltaDecibels.toFixed(3) + ", Δ phase " +
        d.deltaPhase.toFixed(3) + "° (in double, from the printed gains).");
}

// The second cursor at the frequency the first names.
function setSecond() {
    if (cursor !== null && cursor.gain !== null) {
        second = {...cursor};
        showCursor(true);
    }
}

// After the curve is drawn again: the cross-hair where it was, unsaid.
export function redrawCursor() {
    if (cursor !== null && document.activeElement === $("curve")) {
        showCursor(false);
    }
}

// "f kHz: gain g (d dB), phase p° (in double)" for the frequency named.
function readoutText() {
    const phase = state.coefficients === null ? ""
        : ", phase " + phaseDegrees(state.coefficients, Number(cursor.text)).toFixed(3) + "° (in double)";
    return cursor.text + " kHz: gain " + cursor.gain + " (" + decibels(cursor.gain).toFixed(2) + " dB)" + phase;
}

// The gains known are another circuit's once the component values change.
export function forgetGains() {
    known.clear();
    cursor = null;
    second = null;
    $("readout-b").textContent = "";
    hideCursor();
}

function hideCursor() {
    const marks = $("curve-cursor");
    if (marks !== null) {
        marks.replaceChildren();
    }
}

// Adds the frequency named, once its gain is known.
function addNamed() {
    if (cursor === null || cursor.text !== wanted) {
        addWhenKnown = wanted !== null;
        return;
    }
    addWhenKnown = false;
    if (cursor.gain === null) {
        return;
    }
    const readout = $("readout");
    if (state.held !== null) {
        say(readout, cursor.text + " kHz: gain " + cursor.gain + ". A long text is held, so it is not added;" +
            " Clear it to enter frequencies.");
        return;
    }
    const input = $("input");
    const value = input.value;
    input.value = value + (value === "" || /\s$/.test(value) ? "" : "\n") + cursor.text + "\n";
    compute();
    say(readout, readoutText() + ", added to the input.");
}

function fractionAt(event) {
    const plot = state.plot;
    const r = $("curve").getBoundingClientRect();
    const px = ((event.clientX - r.left) * curveWidth()) / r.width;
    return (px - plot.left) / (plot.right - plot.left);
}

export function initReadout() {
    const box = $("curve");
    const point = (event) => {
        if (state.plot !== null) {
            pointTo(fractionAt(event));
        }
    };
    box.addEventListener("pointermove", (event) => event.isPrimary && point(event));
    box.addEventListener("pointerdown", (event) => event.isPrimary && point(event));
    box.addEventListener("pointerleave", (event) => {
        if (event.pointerType === "mouse" && document.activeElement !== box) {
            hideCursor();
        }
    });
    // A click adds the frequency once it is plainly not the first of a
    // double-click (which goes back to the whole range): the second click of
    // a pair adds nothing and stops the first's.
    box.addEventListener("click", (event) => {
        clearTimeout(clickTimer);
        if (state.plot === null || event.detail > 1) {
            return;
        }
        const fraction = fractionAt(event);
        if (fraction >= 0 && fraction <= 1) {
            if (event.shiftKey) {
                setSecond();
            } else {
                // Where the press named (a click's own place is rounded to
                // whole pixels), whatever the pointer names by then.
                const at = cursorAt;
                clickTimer = setTimeout(() => {
                    if (state.plot !== null) {
                        pointTo(at);
                        addNamed();
                    }
                }, DOUBLE_CLICK_MS);
            }
        }
    });
    box.addEventListener("focus", () => pointTo(cursorAt, true));
    box.addEventListener("blur", hideCursor);
    box.addEventListener("keydown", (event) => {
        const step = event.shiftKey ? 10 * CURSOR_KEY_STEP : CURSOR_KEY_STEP;
        const moves = {ArrowLeft: cursorAt - step, ArrowRight: cursorAt + step, ArrowDown: cursorAt - step,
                       ArrowUp: cursorAt + step, Home: 0, End: 1};
        if (event.key in moves) {
            event.preventDefault();
            pointTo(moves[event.key], true);
        } else if (event.key === "b" || event.key === "B") {
            event.preventDefault();
            setSecond();
        } else if (event.key === "Enter" && !event.ctrlKey && !event.metaKey) {
            event.preventDefault();
            $("readout").setAttribute("aria-live", "polite");
            addNamed();
        }
    });
}
