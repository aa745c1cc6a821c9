// The gain curve, drawn in the box's own pixels so that its lettering keeps
// its size at any width: a log or linear frequency axis over the range
// shown, the gain in dB or linear, the entered frequencies (those in the table, within the
// axis) marked above the minimum's marker. While the fields' circuit is not
// the design's, the design's curve is drawn faintly behind it (and under
// its phase), for comparison. The axes' numbers are axis.js's.
import {REQUEST} from "../protocol.js";
import {axisFraction, axisFrequency, axisNumber, gainAxis, linearTicks, logTicks} from "./axis.js";
import {drop, request} from "./client.js";
import {$, inSteps, plural, svg} from "./dom.js";
import {keepInLink} from "./link.js";
import {redrawCursor} from "./readout.js";
import {phaseDegrees} from "./phase.js";
import {clampRange} from "./zoom.js";
import {state} from "./state.js";

// The entered frequencies' dots are drawn DOTS_PER_STEP at a time.
const DOTS_PER_STEP = 500;
let drawnWidth = 0;
let dotsShown = 0;

export const decibels = (gain) => 20 * Math.log10(Number(gain));

const curveBox = () => $("curve");

// The range the curve shows: the entered frequencies' (from the worker,
// which sees all of them), unless the default range is chosen or none of
// them can be drawn.
// On a linear axis, the default range is from 0.
const LINEAR_DEFAULT = {from: 0, to: 100};

// The range the curve would show unzoomed.
function wholeWanted() {
    const extent = state.result.extent;
    const byDefault = $("freq-range").value === "default" || extent === null;
    if ($("freq-scale").value === "linear") {
        const range = byDefault || extent.linear === null ? LINEAR_DEFAULT : extent.linear;
        return {...range, scale: "linear"};
    }
    if (byDefault || extent.from === null) {
        return {from: state.defaultCurve.from, to: state.defaultCurve.to, scale: "log"};
    }
    return {from: extent.from, to: extent.to, scale: "log"};
}

// The zoomed range kept in the hidden #zoom-range field (so that the link
// keeps it), "from,to" in kHz, or null for the whole.
function zoomedRange() {
    const [from, to] = $("zoom-range").value.split(",").map(Number);
    return from < to ? {from, to} : null;
}

// The range shown: the whole, or the zoomed range kept within it.
function wantedRange() {
    const whole = wholeWanted();
    const zoomed = zoomedRange();
    if (zoomed === null) {
        return whole;
    }
    const kept = clampRange({low: zoomed.from, high: zoomed.to}, {low: whole.from, high: whole.to},
                            whole.scale === "log");
    return {from: kept.low, to: kept.high, scale: whole.scale};
}

export function wholeRangeNow() {
    return wholeWanted();
}

// Zooms the curve to range ({from, to}), or back to the whole (null).
export function zoomTo(range) {
    $("zoom-range").value = range === null ? "" : range.from + "," + range.to;
    keepInLink();
    if (state.shownCurve !== null) {
        withCurve(redraw);
    }
}

const sameRange = (a, b) => a.from === b.from && a.to === b.to && a.scale === b.scale;

// Whether the design's curve is drawn beside the fields' circuit's.
const besideDesign = () => state.components !== null && !state.components.design;

// The design's curve held with the one shown, when it is wanted: {rows,
// coefficients}, or null.
function designShown() {
    return besideDesign() ? state.shownCurve.design ?? null : null;
}

// The curve over the range wanted, then `then`: at once when it is the one
// held, else once the worker has computed it (a newer request supersedes).
function withCurve(then) {
    const range = wantedRange();
    if (sameRange(range, state.defaultCurve)) {
        state.shownCurve = state.defaultCurve;
    }
    if (sameRange(range, state.shownCurve) && (state.shownCurve.design != null) === besideDesign()) {
        drop("curve"); // any curve asked for before is not wanted now
        then();
        return;
    }
    request("curve", REQUEST.curve, {...range, design: besideDesign()}, (message) => {
        if (message.rows !== undefined) {
            state.shownCurve = {from: message.from, to: message.to, scale: message.scale, rows: message.rows,
                                design: message.design};
            then();
        }
    });
}

// Drops the curve's steps left: a new result is coming.
export function stopCurveSteps() {
    inSteps("curve", []);
}

// The curve for a new result, then `then`.
export function drawResultCurve(then) {
    withCurve(() => inSteps("result", [dropDots, drawCurve, ...dotSteps(), then]));
}

function redraw() {
    inSteps("curve", [dropDots, drawCurve, ...dotSteps()]);
}

// The dots drawn before, in a step of their own: removing thousands of
// them takes as long as drawing the rest of the curve.
function dropDots() {
    $("curve-entered")?.replaceChildren();
}

function drawCurve() {
    const box = curveBox();
    // The width read before anything is removed: a read after a change
    // would lay the page out at once.
    const width = Math.max(240, Math.round(box.parentElement.clientWidth));
    for (const old of box.querySelectorAll("g")) {
        old.remove();
    }
    state.plot = null;
    if (state.shownCurve === null) {
        return;
    }
    const height = Math.round(Math.min(420, Math.max(260, width * 0.47)));
    drawnWidth = width;
    box.setAttribute("viewBox", "0 0 " + width + " " + height);
    box.setAttribute("width", width);
    box.setAttribute("height", height);
    // Room to the right for half of the widest label centred on the edge.
    const frame = {left: 58, right: width - 28, top: 12, bottom: height - 56};
    const across = frame.right - frame.left;
    const tall = frame.bottom - frame.top;

    const inDb = $("gain-scale").value === "db";
    const level = (gain) => (inDb ? decibels(gain) : Number(gain));
    const {from, to, scale, rows} = state.shownCurve;
    const [lowF, lowGain] = state.defaultCurve.minimum;
    const minimumShown = Number(lowF) >= from && Number(lowF) <= to;
    const design = designShown();
    const levels = rows.map(([, gain]) => level(gain));
    if (design !== null) {
        levels.push(...design.rows.map(([, gain]) => level(gain)));
    }
    if (minimumShown) {
        levels.push(level(lowGain));
    }
    const gainScale = gainAxis(Math.min(...levels), Math.max(...levels), inDb, tall);
    const x = (f) => frame.left + across * axisFraction(scale, from, to, f);
    const y = (v) => frame.bottom - (tall * (v - gainScale.from)) / (gainScale.to - gainScale.from);

    const grid = svg("g", {});
    const ticks = scale === "linear" ? linearTicks(from, to, across) : logTicks(from, to, across);
    for (const at of ticks.lines) {
        const px = frame.left + across * at;
        grid.appendChild(svg("line", {class: "grid", x1: px, x2: px, y1: frame.top, y2: frame.bottom}));
    }
    for (const label of ticks.labels) {
        grid.appendChild(svg("text", {class: "x-label", x: frame.left + across * label.at, y: frame.bottom + 22,
                                      "text-anchor": "middle"}, label.text));
    }
    for (const label of gainScale.labels) {
        const py = y(label.value);
        grid.appendChild(svg("line", {class: "grid", x1: frame.left, x2: frame.right, y1: py, y2: py}));
        grid.appendChild(svg("text", {class: "y-label", x: frame.left - 8, y: py + 5, "text-anchor": "end"},
                             label.text));
    }
    grid.appendChild(svg("rect", {class: "axis", x: frame.left, y: frame.top, width: across, height: tall,
                                  fill: "none"}));
    grid.appendChild(svg("text", {x: (frame.left + frame.right) / 2, y: frame.bottom + 46, "text-anchor": "middle"},
                         "frequency (kHz)"));
    const middle = (frame.top + frame.bottom) / 2;
    grid.appendChild(svg("text", {x: 16, y: middle, "text-anchor": "middle",
                                  transform: "rotate(-90 16 " + middle + ")"}, inDb ? "gain (dB)" : "gain"));
    box.appendChild(grid);

    const pathOf = (drawn) => drawn
        .map(([f, gain], i) => (i === 0 ? "M" : "L") + x(Number(f)).toFixed(2) + " " + y(level(gain)).toFixed(2))
        .join(" ");
    const line = svg("g", {});
    if (design !== null) {
        line.appendChild(svg("path", {class: "design", d: pathOf(design.rows)}));
    }
    line.appendChild(svg("path", {class: "response", d: pathOf(rows)}));
    box.appendChild(line);

    if (minimumShown) {
        drawMinimum(box, frame, x(Number(lowF)), y(level(lowGain)), lowF, lowGain);
    }
    box.appendChild(svg("g", {id: "curve-entered"}));
    box.appendChild(svg("g", {id: "curve-cursor"}));
    state.plot = {...frame, from, to, scale, width, x, y: (gain) => y(level(gain)),
                  f: (px) => axisFrequency(scale, from, to, (px - frame.left) / across)};
    drawPhase(width, frame, rows, design, x);
    $("curve-title").textContent = "The gain over the frequency in kHz, on a " + scale + " axis";
    dotsShown = 0;
    captionCurve();
    listOff();
    redrawCursor();
}

// The phase under the gain, on the same frequency axis: computed in double
// from the circuit's coefficients at the curve's frequencies.
function drawPhase(width, frame, rows, design, x) {
    const box = $("phase");
    box.replaceChildren();
    if (state.coefficients === null) {
        return;
    }
    const height = 170;
    box.setAttribute("viewBox", "0 0 " + width + " " + height);
    box.setAttribute("width", width);
    box.setAttribute("height", height);
    const top = 10;
    const bottom = height - 30;
    const phases = rows.map(([f]) => phaseDegrees(state.coefficients, Number(f)));
    const designPhases = design === null ? [] : design.rows.map(([f]) => phaseDegrees(design.coefficients, Number(f)));
    const all = phases.concat(designPhases);
    const low = Math.min(-45, 45 * Math.floor(Math.min(...all) / 45));
    const high = Math.max(45, 45 * Math.ceil(Math.max(...all) / 45));
    const y = (p) => bottom - ((bottom - top) * (p - low)) / (high - low);
    const grid = svg("g", {});
    for (let p = low; p <= high; p += 45) {
        grid.appendChild(svg("line", {class: "grid", x1: frame.left, x2: frame.right, y1: y(p), y2: y(p)}));
        grid.appendChild(svg("text", {class: "y-label", x: frame.left - 8, y: y(p) + 5, "text-anchor": "end"},
                             String(p)));
    }
    grid.appendChild(svg("rect", {class: "axis", x: frame.left, y: top, width: frame.right - frame.left,
                                  height: bottom - top, fill: "none"}));
    grid.appendChild(svg("text", {x: (frame.left + frame.right) / 2, y: height - 8, "text-anchor": "middle"},
                         "phase (°, in double) over the same frequency axis"));
    box.appendChild(grid);
    const pathOf = (drawn, at) => drawn.map(([f], i) => (i === 0 ? "M" : "L") + x(Number(f)).toFixed(2) + " " +
                                            y(at[i]).toFixed(2)).join(" ");
    const line = svg("g", {});
    if (design !== null) {
        line.appendChild(svg("path", {class: "design", d: pathOf(design.rows, designPhases)}));
    }
    line.appendChild(svg("path", {class: "phase", d: pathOf(rows, phases)}));
    box.appendChild(line);
}

function drawMinimum(box, frame, mx, my, lowF, lowGain) {
    const minimum = svg("g", {});
    minimum.appendChild(svg("circle", {class: "minimum", cx: mx, cy: my, r: 6}));
    box.appendChild(minimum);
    // The label where it fits beside the marker; the caption says it too.
    const across = frame.right - frame.left;
    const right = (mx - frame.left) / across > 0.55;
    const label = svg("text", {id: "curve-minimum", class: "minimum-label", x: mx + (right ? -14 : 14),
                               y: my + 5, "text-anchor": right ? "end" : "start"},
                      "minimum: " + lowGain + " at " + lowF + " kHz (" + decibels(lowGain).toFixed(2) + " dB)");
    minimum.appendChild(label);
    // Its width from its characters, not measured: a measure would lay out
    // the whole page first. Bold 14 px letters are narrower than 8 px. Where
    // it fits beside the marker on neither side, it stands under the marker
    // or over it, within the plot, or not at all.
    const length = 8 * label.textContent.length;
    if (right ? mx - 14 - length < frame.left + 4 : mx + 14 + length > frame.right - 4) {
        const half = length / 2;
        const y = my + 26 <= frame.bottom - 4 ? my + 26 : my - 14;
        if (2 * half > across - 8 || y - 14 < frame.top) {
            label.remove();
            return;
        }
        label.setAttribute("x", Math.min(frame.right - 4 - half, Math.max(frame.left + 4 + half, mx)));
        label.setAttribute("y", y);
        label.setAttribute("text-anchor", "middle");
    }
}

// The entered frequencies' dots, DOTS_PER_STEP at a time, each titled with
// its frequency and gain; the caption counts them.
function dotSteps() {
    const steps = [];
    const rows = state.result.rows;
    for (let from = 0; from < rows.length; from += DOTS_PER_STEP) {
        steps.push(() => {
            const marks = $("curve-entered");
            const plot = state.plot;
            if (marks === null || plot === null) {
                return;
            }
            const made = document.createDocumentFragment();
            for (const [text, , , gain, value] of rows.slice(from, from + DOTS_PER_STEP)) {
                const f = Math.abs(value);
                if (f >= plot.from && f <= plot.to) {
                    const mark = svg("circle", {class: "entered", cx: plot.x(f).toFixed(2),
                                                cy: plot.y(gain).toFixed(2), r: 4});
                    mark.appendChild(svg("title", {}, text + " kHz: gain " + gain));
                    made.appendChild(mark);
                    dotsShown++;
                }
            }
            marks.appendChild(made);
            captionCurve();
        });
    }
    return steps;
}

function captionCurve() {
    const [lowF, lowGain] = state.defaultCurve.minimum;
    const result = state.result;
    const entered = result.rows.length;
    const outside = entered - dotsShown;
    const shownRange = axisNumber(state.plot.from) + " to " + axisNumber(state.plot.to) + " kHz";
    $("curve-caption").textContent =
        "Gain of the divider, " + shownRange + "; minimum " + lowGain + " at " + lowF + " kHz (" +
        decibels(lowGain).toFixed(2) + " dB)" +
        (designShown() === null ? "" : "; faint: the design's circuit, for comparison") +
        (entered === 0 ? "." : "; dots: " + plural(dotsShown, "entered frequency", "entered frequencies") +
         (outside > 0 ? " (" + outside.toLocaleString("en") + " outside the axis)" : "") +
         (result.values > entered ? ", of the first " + entered.toLocaleString("en") : "") + ".");
}

// The entered frequencies a log axis cannot draw (0, the largest doubles),
// with their gains; a linear axis draws them all.
function listOff() {
    const extent = state.result.extent;
    const items = [];
    if (extent !== null && state.plot.scale === "log") {
        for (const [text, gain] of extent.off) {
            const item = document.createElement("li");
            item.textContent = text + " kHz: gain " + gain;
            items.push(item);
        }
        if (extent.offCount > extent.off.length) {
            const item = document.createElement("li");
            item.textContent = "and " + plural(extent.offCount - extent.off.length, "more", "more");
            items.push(item);
        }
    }
    $("curve-off").replaceChildren(...items);
    $("curve-off-box").hidden = items.length === 0;
}

// The drawing's width in its own pixels (for the pointer's place).
export function curveWidth() {
    return drawnWidth;
}

export function initCurve() {
    // Drawn again for a new width in the next frame, not inside the
    // observer's own call (a change of layout there is an error).
    let frame = 0;
    new ResizeObserver(() => {
        cancelAnimationFrame(frame);
        frame = requestAnimationFrame(() => {
            if (state.shownCurve !== null && Math.round(curveBox().parentElement.clientWidth) !== drawnWidth) {
                redraw();
            }
        });
    }).observe(curveBox().parentElement);
    $("freq-range").addEventListener("change", () => {
        keepInLink();
        if (state.shownCurve !== null) {
            withCurve(redraw);
        }
    });
    $("freq-scale").addEventListener("change", () => {
        keepInLink();
        if (state.shownCurve !== null) {
            withCurve(redraw);
        }
    });
    $("gain-scale").addEventListener("change", () => {
        keepInLink();
        if (state.shownCurve !== null) {
            redraw();
        }
    });
}
