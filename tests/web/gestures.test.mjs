// The curve's gestures as ranges of the frequency axis (web/page/gestures.js).
import assert from "node:assert/strict";
import {test} from "node:test";
import {DRAG_THRESHOLD, dragPan, dragRange, fingers, isDrag, onPlot, pinchRange, plotFraction} from "../../web/page/gestures.js";
import {fractionOf, valueAt} from "../../web/page/zoom.js";

const close = (a, b, what, tolerance = 1e-9) =>
    assert.ok(Math.abs(a - b) <= tolerance * Math.max(1, Math.abs(b)), `${what}: ${a} against ${b}`);
const whole = {low: 0.01, high: 100};

// A small generator of its own, so that a failure repeats.
function random(seed) {
    let s = seed >>> 0;
    return () => {
        s = (Math.imul(s ^ (s >>> 15), 0x2c1b3c6d) + 0x9e3779b9) >>> 0;
        return s / 2 ** 32;
    };
}

test("pixels of the drawing to fractions of the plot, and a click told from a drag", () => {
    const frame = {left: 58, right: 872};
    for (const [px, fraction] of [[58, 0], [872, 1], [465, 0.5], [0, -58 / 814], [1000, 942 / 814]]) {
        close(plotFraction(frame, px), fraction, `pixel ${px}`);
    }
    assert.deepEqual([-0.5, 0, 0.3, 1, 2].map(onPlot), [0, 0, 0.3, 1, 1]);
    assert.equal(isDrag(10, 10, 10, 10), false);
    assert.equal(isDrag(10, 10, 10 + DRAG_THRESHOLD - 1, 10), false);
    assert.equal(isDrag(10, 10, 10 + DRAG_THRESHOLD, 10), true);
    assert.equal(isDrag(10, 10, 13, 14), true); // 5 px on the slant
});

test("a drag zooms to the stretch it spans, either way, its ends kept on the plot", () => {
    const cases = [
        // range, from, to, log, expected low, expected high
        [{low: 0.01, high: 100}, 0.25, 0.5, true, 0.1, 1],
        [{low: 0.01, high: 100}, 0.5, 0.25, true, 0.1, 1],
        [{low: 0.01, high: 100}, 0.75, 1.6, true, 10, 100],
        [{low: 0, high: 100}, 0.1, 0.3, false, 10, 30],
        [{low: 20, high: 40}, -3, 0.5, false, 20, 30],
    ];
    for (const [range, a, b, log, low, high] of cases) {
        const got = dragRange(range, a, b, log ? whole : {low: 0, high: 100}, log);
        close(got.low, low, `${a} to ${b} low`);
        close(got.high, high, `${a} to ${b} high`);
    }
    assert.equal(dragRange(whole, 0.4, 0.4, whole, true), null);
    assert.equal(dragRange(whole, 1.2, 1.5, whole, true), null); // both past the right edge
});

test("a Shift-drag keeps the frequency under the pointer under it", () => {
    const next = random(7);
    for (let i = 0; i < 200; i++) {
        const log = i % 2 === 0;
        const range = log ? {low: 0.1, high: 1} : {low: 30, high: 40};
        const w = log ? whole : {low: 0, high: 100};
        const a = next();
        const b = a + (next() - 0.5) * 0.4;
        const under = valueAt(range, a, log);
        const moved = dragPan(range, a, b, w, log);
        close(fractionOf(moved, under, log), b, `case ${i}`, 1e-9);
        close(fractionOf(moved, moved.high, log) - fractionOf(moved, moved.low, log), 1, "width");
    }
    // Dragged right on a log axis: lower frequencies, the ratio kept.
    const right = dragPan({low: 1, high: 10}, 0.2, 0.7, whole, true);
    close(right.low, 10 ** -0.5, "low");
    close(right.high, 10 ** 0.5, "high");
    // Past the whole's end: stopped there, the width kept.
    const far = dragPan({low: 1, high: 10}, 1, -2, whole, true);
    assert.equal(far.high, 100);
    close(far.low, 10, "stopped low");
});

test("two fingers: spread apart zoom in about their centre, pinched zoom out, moved pan", () => {
    const range = {low: 0.1, high: 10};
    // Spread to twice the distance about the middle: the middle stays, half
    // the decades shown.
    const spread = pinchRange(range, {centre: 0.5, spread: 100}, {centre: 0.5, spread: 200}, whole, true);
    close(spread.low, 10 ** -0.5, "spread low");
    close(spread.high, 10 ** 0.5, "spread high");
    const pinched = pinchRange(range, {centre: 0.5, spread: 200}, {centre: 0.5, spread: 100}, whole, true);
    close(pinched.low, 0.01, "pinched low");
    close(pinched.high, 100, "pinched high");
    // Moved a quarter of the plot to the left, unspread: a pan by a quarter
    // of the range towards high frequencies.
    const panned = pinchRange(range, {centre: 0.5, spread: 80}, {centre: 0.25, spread: 80}, whole, true);
    close(panned.low, 10 ** -0.5, "panned low");
    close(panned.high, 10 ** 1.5, "panned high");
    // Fingers at one place (no spread) only pan; too wide a pinch is the whole.
    const still = pinchRange(range, {centre: 0.5, spread: 0}, {centre: 0.5, spread: 0}, whole, true);
    close(still.low, 0.1, "still low");
    close(still.high, 10, "still high");
    assert.deepEqual(pinchRange(range, {centre: 0.5, spread: 500}, {centre: 0.5, spread: 1}, whole, true), whole);
    // On a linear axis, about a centre at a quarter.
    const linear = pinchRange({low: 0, high: 40}, {centre: 0.25, spread: 50}, {centre: 0.25, spread: 100},
                              {low: 0, high: 100}, false);
    close(linear.low, 5, "linear low");
    close(linear.high, 25, "linear high");
});

// The independent reference: with both fingers on a level, the frequencies
// under each finger at the start stay under that finger, two conditions that
// fix the new range's two ends.
test("two fingers on a level keep the frequency under each finger, at random", () => {
    const next = random(37);
    const left = 58;
    const right = 872;
    for (let i = 0; i < 500; i++) {
        const log = i % 3 !== 0;
        const w = log ? {low: 1e-3, high: 1e6} : {low: 0, high: 1000};
        const range = log ? {low: 10 ** (next() * 2 - 1), high: 10 ** (next() * 2 + 1.5)}
                          : {low: 100 + next() * 200, high: 400 + next() * 200};
        const x0 = [left + next() * 814, left + next() * 814];
        if (Math.abs(x0[0] - x0[1]) < 20) {
            continue;
        }
        // Spread (or pinched) by at most a factor of 2, and moved a little,
        // so that the range stays well within the whole.
        const k = 0.5 + next() * 1.5;
        const shift = (next() - 0.5) * 60;
        const mid = (x0[0] + x0[1]) / 2;
        const x1 = x0.map((x) => mid + (x - mid) * k + shift);
        const y = 200;
        const start = fingers({x: x0[0], y}, {x: x0[1], y}, left, right);
        const now = fingers({x: x1[0], y}, {x: x1[1], y}, left, right);
        const got = pinchRange(range, start, now, w, log);
        const t = log ? Math.log10 : (x) => x;
        const u = log ? (x) => 10 ** x : (x) => x;
        const f = x0.map((x) => t(valueAt(range, plotFraction({left, right}, x), log)));
        const p = x1.map((x) => plotFraction({left, right}, x));
        const width = (f[1] - f[0]) / (p[1] - p[0]);
        const low = u(f[0] - p[0] * width);
        const high = u(f[0] - p[0] * width + width);
        if (low < w.low || high > w.high) {
            continue; // kept within the whole: not the unconstrained answer
        }
        close(got.low, low, `case ${i} low`, 1e-9);
        close(got.high, high, `case ${i} high`, 1e-9);
    }
});

test("the fingers' centre and spread", () => {
    const got = fingers({x: 100, y: 50}, {x: 400, y: 450}, 100, 500);
    close(got.centre, 0.375, "centre");
    close(got.spread, 500, "spread");
});
