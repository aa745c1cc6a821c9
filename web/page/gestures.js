// The pointer's gestures on the curve as ranges of the frequency axis: a
// drag across the plot zooms to the stretch it spans, a drag with Shift pans
// by the distance moved, and two fingers zoom about their centre by how far
// they spread and pan by how far their centre moves. Each gesture is
// reckoned from the range shown when it began, so that a gesture of many
// moves lands where its last move says. The steps are zoom.js's: on a log
// axis on log10 of the frequencies, on a linear one on the frequencies.
import {clampRange, panBy, rangeBetween, valueAt} from "./zoom.js";

// A press that moves less than this (in CSS pixels) is a click, not a drag.
export const DRAG_THRESHOLD = 4;

const forward = (log) => (log ? Math.log10 : (x) => x);
const back = (log) => (log ? (x) => 10 ** x : (x) => x);

// Where a pixel of the drawing lies across the plot, from 0 at its left
// edge to 1 at its right one (frame: {left, right}, in the same pixels).
export function plotFraction(frame, px) {
    return (px - frame.left) / (frame.right - frame.left);
}

// The fraction kept on the plot.
export const onPlot = (fraction) => Math.min(1, Math.max(0, fraction));

// Whether a press moved far enough, from (x0, y0) to (x1, y1), to be a drag.
export function isDrag(x0, y0, x1, y1, threshold = DRAG_THRESHOLD) {
    return Math.hypot(x1 - x0, y1 - y0) >= threshold;
}

// The stretch a drag from fraction a to fraction b of the range spans
// (either way, each end kept on the plot); null when it spans nothing.
export function dragRange(range, a, b, whole, log = false) {
    const from = onPlot(a);
    const to = onPlot(b);
    if (from === to) {
        return null;
    }
    return rangeBetween(valueAt(range, from, log), valueAt(range, to, log), whole, log);
}

// The range a pan by dragging moved it to: the frequency under the pointer
// when the drag began stays under it, so a drag to the right by a fraction
// of the plot shows lower frequencies by that fraction of the range.
export function dragPan(range, a, b, whole, log = false) {
    return panBy(range, a - b, whole, log);
}

// The range two fingers make of the one shown when they came down: start
// and now are {centre, spread}, the centre as a fraction of the plot and
// the spread as the distance between the fingers (in any one unit). The
// frequency under the centre at the start stays under the centre now, and
// the width is divided by how much wider the fingers are spread: spreading
// them zooms in, pinching zooms out, moving both pans.
export function pinchRange(range, start, now, whole, log = false) {
    const scale = start.spread > 0 && now.spread > 0 ? start.spread / now.spread : 1;
    const t = forward(log);
    const u = back(log);
    const width = (t(range.high) - t(range.low)) * scale;
    const held = t(valueAt(range, start.centre, log));
    const low = held - now.centre * width;
    return clampRange({low: u(low), high: u(low + width)}, whole, log);
}

// Two fingers' centre across the plot and their spread, from their places
// in CSS pixels ({x, y}) and the plot's left and right edges in the same.
export function fingers(a, b, left, right) {
    return {centre: ((a.x + b.x) / 2 - left) / (right - left), spread: Math.hypot(b.x - a.x, b.y - a.y)};
}
