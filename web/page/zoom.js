// The shown stretch of an axis, {low, high}, within the whole range the
// result spans: zoomed about a point, panned, kept within the whole, and
// back to the whole. On a log axis every step is taken on log10 of the
// values (a zoom about 1 kHz keeps 1 kHz where it is on the screen, a pan by
// a tenth of the width moves each end by the same factor); on a linear one,
// on the values themselves.

// The narrowest stretch, as a part of the whole: far below a pixel of any
// screen, and wide enough that its ends stay apart as doubles.
export const NARROWEST = 1e-9;

const forward = (log) => (log ? Math.log10 : (x) => x);
const back = (log) => (log ? (x) => 10 ** x : (x) => x);

// The whole range as shown: its ends in order.
export function wholeRange(whole) {
    return whole.low <= whole.high ? {low: whole.low, high: whole.high}
                                   : {low: whole.high, high: whole.low};
}

// Where x lies in the range, from 0 at low to 1 at high.
export function fractionOf(range, x, log = false) {
    const t = forward(log);
    return (t(x) - t(range.low)) / (t(range.high) - t(range.low));
}

// The value at a fraction of the range (the inverse of fractionOf).
export function valueAt(range, fraction, log = false) {
    const t = forward(log);
    const low = t(range.low);
    return back(log)(low + fraction * (t(range.high) - low));
}

// The range made narrower (factor < 1) or wider (factor > 1) about point,
// which keeps its place; then kept within the whole.
export function zoomAbout(range, point, factor, whole, log = false) {
    const t = forward(log);
    const p = t(point);
    const low = p - (p - t(range.low)) * factor;
    const high = p + (t(range.high) - p) * factor;
    return clampRange({low: back(log)(low), high: back(log)(high)}, whole, log);
}

// The range moved by a fraction of its width (positive: towards high).
export function panBy(range, fraction, whole, log = false) {
    const t = forward(log);
    const shift = fraction * (t(range.high) - t(range.low));
    return clampRange({low: back(log)(t(range.low) + shift), high: back(log)(t(range.high) + shift)},
                      whole, log);
}

// The range between two points (a drag across the curve, either way).
export function rangeBetween(a, b, whole, log = false) {
    return clampRange({low: Math.min(a, b), high: Math.max(a, b)}, whole, log);
}

// The range kept within the whole: no wider than it, moved inside where it
// sticks out (its width kept), and no narrower than NARROWEST of it (widened
// about its middle).
export function clampRange(range, whole, log = false) {
    const w = wholeRange(whole);
    const t = forward(log);
    const u = back(log);
    const wholeLow = t(w.low);
    const wholeHigh = t(w.high);
    const wholeWidth = wholeHigh - wholeLow;
    let low = t(Math.min(range.low, range.high));
    let high = t(Math.max(range.low, range.high));
    if (!(high - low < wholeWidth) || !Number.isFinite(low) || !Number.isFinite(high)) {
        return {...w};
    }
    const narrowest = wholeWidth * NARROWEST;
    if (high - low < narrowest) {
        const middle = (low + high) / 2;
        low = middle - narrowest / 2;
        high = middle + narrowest / 2;
    }
    if (low < wholeLow) {
        high += wholeLow - low;
        low = wholeLow;
    }
    if (high > wholeHigh) {
        low -= high - wholeHigh;
        high = wholeHigh;
    }
    return {low: low <= wholeLow ? w.low : u(low), high: high >= wholeHigh ? w.high : u(high)};
}

// Whether the range is the whole.
export function isWhole(range, whole) {
    const w = wholeRange(whole);
    return range.low === w.low && range.high === w.high;
}
