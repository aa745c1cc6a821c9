// The zoom and pan of an axis (web/page/zoom.js).
import assert from "node:assert/strict";
import {test} from "node:test";
import {NARROWEST, clampRange, fractionOf, isWhole, panBy, rangeBetween, valueAt, wholeRange, zoomAbout} from "../../web/page/zoom.js";

const near = (a, b, what) => assert.ok(Math.abs(a - b) <= 1e-12 * Math.max(1, Math.abs(b)), `${what}: ${a} against ${b}`);
const whole = {low: 0.01, high: 100};

test("a zoom about a point keeps the point in its place, on either axis", () => {
    for (const log of [true, false]) {
        const range = {low: 0.1, high: 10};
        for (const point of [0.2, 1, 7]) {
            const zoomed = zoomAbout(range, point, 0.5, whole, log);
            near(fractionOf(zoomed, point, log), fractionOf(range, point, log), `log ${log} point ${point}`);
        }
    }
    // On a log axis, about 1 between 0.1 and 10: 10^-0.5 to 10^0.5.
    const z = zoomAbout({low: 0.1, high: 10}, 1, 0.5, whole, true);
    near(z.low, 10 ** -0.5, "low");
    near(z.high, 10 ** 0.5, "high");
    // Out and in again: back where it was.
    const back = zoomAbout(z, 1, 2, whole, true);
    near(back.low, 0.1, "back low");
    near(back.high, 10, "back high");
});

test("a pan moves both ends by the same step, and stops at the whole's ends", () => {
    const moved = panBy({low: 1, high: 10}, 0.5, whole, true);
    near(moved.low, 10 ** 0.5, "low");
    near(moved.high, 10 ** 1.5, "high");
    const linear = panBy({low: 10, high: 20}, -0.25, {low: 0, high: 100}, false);
    assert.deepEqual(linear, {low: 7.5, high: 17.5});
    // Past the end: kept inside, its width kept.
    const far = panBy({low: 10, high: 50}, 10, whole, true);
    assert.equal(far.high, 100);
    near(far.low, 20, "low at the end");
    const start = panBy({low: 0, high: 10}, -1, {low: 0, high: 100}, false);
    assert.deepEqual(start, {low: 0, high: 10});
});

test("kept within the whole: no wider, no narrower than NARROWEST of it", () => {
    assert.deepEqual(zoomAbout({low: 0.1, high: 10}, 1, 1e6, whole, true), {low: 0.01, high: 100});
    assert.ok(isWhole(zoomAbout({low: 0.1, high: 10}, 1, 1e6, whole, true), whole));
    const tiny = clampRange({low: 5, high: 5}, {low: 0, high: 100}, false);
    near(tiny.high - tiny.low, 100 * NARROWEST, "narrowest");
    near((tiny.low + tiny.high) / 2, 5, "about its middle");
    let z = {low: 0.01, high: 100};
    for (let i = 0; i < 200; i += 1) {
        z = zoomAbout(z, 3, 0.5, whole, true);
    }
    assert.ok(z.low < 3 && z.high > 3 && z.high > z.low);
    assert.ok(Math.log10(z.high) - Math.log10(z.low) >= 4 * NARROWEST * (1 - 1e-6));
    assert.deepEqual(clampRange({low: NaN, high: 3}, whole, true), whole);
});

test("a drag either way; the whole as given in either order; fractions and values", () => {
    assert.deepEqual(rangeBetween(5, 2, {low: 0, high: 100}, false), {low: 2, high: 5});
    assert.deepEqual(wholeRange({low: 9, high: 1}), {low: 1, high: 9});
    near(valueAt({low: 1, high: 100}, 0.5, true), 10, "middle of a log axis");
    near(valueAt({low: 0, high: 100}, 0.25, false), 25, "a quarter of a linear one");
    near(fractionOf({low: 1, high: 100}, 10, true), 0.5, "fraction");
    assert.equal(isWhole({low: 0.01, high: 99}, whole), false);
});
