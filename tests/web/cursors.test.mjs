// Two cursors' difference (web/page/cursors.js).
import assert from "node:assert/strict";
import {test} from "node:test";
import {cursorDifference} from "../../web/page/cursors.js";

test("frequency ratio, gain, decibels and phase from a to b", () => {
    const a = {frequency: 1, gain: 0.1, phase: -170};
    const b = {frequency: 10, gain: 1, phase: 170};
    const d = cursorDifference(a, b);
    assert.equal(d.ratio, 10);
    assert.equal(d.deltaGain, 0.9);
    assert.equal(d.deltaDecibels, 20);
    assert.equal(d.deltaPhase, -20);  // the short way round
    const back = cursorDifference(b, a);
    assert.equal(back.ratio, 0.1);
    assert.equal(back.deltaDecibels, -20);
    assert.equal(back.deltaPhase, 20);
});

test("the same point: nothing between; a at 0 Hz: no ratio", () => {
    const a = {frequency: 0.9168, gain: 0.126878, phase: 12.5};
    assert.deepEqual(cursorDifference(a, a), {ratio: 1, deltaGain: 0, deltaDecibels: 0, deltaPhase: 0});
    assert.equal(cursorDifference({frequency: 0, gain: 0.394047, phase: 0}, a).ratio, null);
});
