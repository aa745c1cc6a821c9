// Zoom and pan of the curve: the wheel (over the gain or the phase) zooms
// about the pointer, + and - about the middle of the focused curve, Page Up
// and Page Down pan it, and "Whole range" goes back; the gain's axis follows the range shown, and the
// link keeps it. The maths is zoom.js's.
import {curveWidth, wholeRangeNow, zoomTo} from "./curve.js";
import {$} from "./dom.js";
import {state} from "./state.js";
import {isWhole, panBy, valueAt, zoomAbout} from "./zoom.js";

// The range shown, the whole, and whether the axis is logarithmic.
export function current() {
    const whole = wholeRangeNow();
    return {range: {low: state.plot.from, high: state.plot.to}, whole: {low: whole.from, high: whole.to},
            log: whole.scale === "log"};
}

// The curve zoomed to next (the whole when it is the whole).
export function show(next, whole) {
    zoomTo(isWhole(next, whole) ? null : {from: next.low, to: next.high});
}

function zoomAt(fraction, factor) {
    const {range, whole, log} = current();
    show(zoomAbout(range, valueAt(range, fraction, log), factor, whole, log), whole);
}

export function initZoom() {
    const box = $("curve");
    // The wheel over the gain or over the phase under it, on the same axis.
    for (const over of [box, $("phase")]) {
        over.addEventListener("wheel", (event) => {
            const plot = state.plot;
            if (plot === null) {
                return;
            }
            const r = over.getBoundingClientRect();
            const fraction = ((event.clientX - r.left) * curveWidth() / r.width - plot.left) / (plot.right - plot.left);
            if (fraction < 0 || fraction > 1 || event.deltaY === 0) {
                return;
            }
            event.preventDefault();
            zoomAt(fraction, event.deltaY > 0 ? 1.25 : 0.8);
        }, {passive: false});
    }
    box.addEventListener("keydown", (event) => {
        if (state.plot === null || event.ctrlKey || event.metaKey || event.altKey) {
            return;
        }
        const {range, whole, log} = current();
        if (event.key === "+" || event.key === "=") {
            zoomAt(0.5, 0.8);
        } else if (event.key === "-") {
            zoomAt(0.5, 1.25);
        } else if (event.key === "PageUp" || event.key === "PageDown") {
            show(panBy(range, event.key === "PageUp" ? 0.25 : -0.25, whole, log), whole);
        } else {
            return;
        }
        event.preventDefault();
    });
    $("whole-range").addEventListener("click", () => zoomTo(null));
}
