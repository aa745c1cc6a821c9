// The frequencies of a sweep (web/worker/sweep_points.js).
import assert from "node:assert/strict";
import {test} from "node:test";
import {sweepText, sweepValues} from "../../web/worker/sweep_points.js";

test("a log sweep: the ends as given, the same ratio between neighbours", () => {
    const values = sweepValues(0.01, 100, 61, "log");
    assert.equal(values.length, 61);
    assert.equal(values[0], 0.01);
    assert.equal(values[60], 100);
    for (let i = 1; i < 61; i++) {
        assert.ok(Math.abs(values[i] / values[i - 1] / 10 ** (4 / 60) - 1) < 1e-12);
    }
});

test("a linear sweep from 0, and one wider than the largest double", () => {
    assert.equal(sweepText(0, 2.5, 6, "linear"), "0\n0.5\n1\n1.5\n2\n2.5\n");
    const wide = sweepValues(-1.7976931348623157e308, 1.7976931348623157e308, 5, "linear");
    assert.ok(wide.every(Number.isFinite));
    assert.equal(wide[2], 0);
});

test("points increase and stay within the ends", () => {
    for (const [from, to, points, scale] of [[1, 20000, 20000, "linear"], [1e-300, 1e300, 1000, "log"],
                                             [0.1, 0.1000001, 50, "linear"]]) {
        const values = sweepValues(from, to, points, scale);
        for (let i = 1; i < points; i++) {
            assert.ok(values[i] >= values[i - 1] && values[i] >= from && values[i] <= to);
        }
    }
});
