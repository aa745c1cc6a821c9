// The frequencies of a sweep (web/worker/sweep_points.js).
import assert from "node:assert/strict";
import {test} from "node:test";
import {sweepRefusal, sweepText, sweepValues} from "../../web/worker/sweep_points.js";

test("a log sweep: the ends as given, the same ratio between neighbours", () => {
    const values = sweepValues(0.01, 100, 61, "log");
    assert.equal(values.length, 61);
    assert.equal(values[0], 0.01);
    assert.equal(values[60], 100);
    for (let i = 1; i < 61; i++) {
        assert.ok(Math.abs(values[i] / values[i - 1] / 10 ** (4 / 60) - 1) < 1e-12);
    }
});

test("short decimals: the fewest digits, at least 3, within 0.1 % of the step; the ends as typed", () => {
    assert.equal(sweepText("0", "2.5", 0, 2.5, 6, "linear"), "0\n0.5\n1\n1.5\n2\n2.5\n");
    assert.equal(sweepText("1e-2", "1E2", 0.01, 100, 5, "log"), "1e-2\n0.1\n1\n10\n1E2\n");
    assert.equal(sweepText("1", "20000", 1, 20000, 20000, "linear"),
                 Array.from({length: 20000}, (_, i) => String(i + 1)).join("\n") + "\n");
    const cases = [[0.01, 100, 61, "log"], [0.01, 100, 1000, "log"], [1e-300, 1e300, 997, "log"],
                   [0.1, 0.1000001, 50, "linear"], [3, 7, 1000000, "linear"], [0.9, 0.95, 333, "log"],
                   [-1.7976931348623157e308, 1.7976931348623157e308, 101, "linear"]];
    for (const [from, to, points, scale] of cases) {
        const exact = sweepValues(from, to, points, scale);
        const texts = sweepText(String(from), String(to), from, to, points, scale).split("\n").slice(0, -1);
        assert.equal(texts.length, points);
        assert.deepEqual([texts[0], texts[points - 1]], [String(from), String(to)]);
        const values = texts.map(Number);
        for (let i = 1; i < points; i++) {
            assert.ok(values[i] > values[i - 1], [from, to, points, i].join(" "));
            if (i < points - 1) {
                const step = exact[i] - exact[i - 1];
                assert.ok(Math.abs(values[i] - exact[i]) <= 0.001 * step, [from, to, points, i, texts[i]].join(" "));
                // One digit fewer would not do (but for the fewest, 3).
                const digits = Number(values[i].toExponential().split("e")[0].replace(/[-.]/g, "").length);
                if (digits > 3) {
                    const fewer = Number(exact[i].toPrecision(digits - 1));
                    assert.ok(Math.abs(fewer - exact[i]) > 0.001 * step || !(fewer > values[i - 1]) || !(fewer < to),
                              [from, to, points, i, texts[i]].join(" "));
                }
            }
        }
    }
    // Short: 61 log points from 0.01 to 100 in at most 5 significant digits.
    const log = sweepText("0.01", "100", 0.01, 100, 61, "log").split("\n").slice(0, -1);
    assert.ok(log.every((t) => t.replace(/^0\.0*/, "").replace(".", "").length <= 5), log.join(" "));
});

test("a linear sweep from 0, and one wider than the largest double", () => {
    assert.equal(sweepText("0", "2.5", 0, 2.5, 6, "linear"), "0\n0.5\n1\n1.5\n2\n2.5\n");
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

// A stand-in for the program's reader: one number, as the console reads it.
function read(text) {
    const match = /^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$/.exec(text);
    if (match === null) {
        return {value: null, kind: 1};
    }
    return Number.isFinite(Number(text)) ? {value: Number(text)} : {value: null, kind: 2};
}

test("fields that make no sweep are refused, each with its reason", () => {
    const cases = [
        [["abc", "100", "61", "log"], "From: \"abc\" is not a number; write it as 0.01, 2.5 or 1e3."],
        [["0.01", "1,5", "61", "log"], "To: \"1,5\" is not a number; write it as 0.01, 2.5 or 1e3."],
        [["0.01", "1e999", "61", "log"], "To: 1e999 is out of range."],
        [["", "100", "61", "log"], "From: \"\" is not a number; write it as 0.01, 2.5 or 1e3."],
        [["0.01", "100", "1", "log"], "Points: a whole number from 2 to 1,000,000."],
        [["0.01", "100", "1000001", "log"], "Points: a whole number from 2 to 1,000,000."],
        [["0.01", "100", "2.5", "log"], "Points: a whole number from 2 to 1,000,000."],
        [["0.01", "100", "x", "log"], "Points: a whole number from 2 to 1,000,000."],
        [["5", "5", "10", "linear"], "To must be above From."],
        [["5", "1", "10", "linear"], "To must be above From."],
        [["0", "100", "10", "log"], "A log sweep starts above 0 kHz; a linear one can start at 0."],
        [["-1", "100", "10", "log"], "A log sweep starts above 0 kHz; a linear one can start at 0."],
    ];
    for (const [fields, refusal] of cases) {
        assert.equal(sweepRefusal(...fields, read), refusal, fields.join(" "));
    }
    for (const fields of [["0.01", "100", "61", "log"], ["0", "2.5", "6", "linear"], ["-1", "1", "1e3", "linear"],
                          ["+.5", "5.", "1000000", "log"]]) {
        assert.equal(sweepRefusal(...fields, read), "", fields.join(" "));
    }
});
