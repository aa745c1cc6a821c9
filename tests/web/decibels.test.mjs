// Decibels of the program's gain (web/page/decibels.js).
import assert from "node:assert/strict";
import {test} from "node:test";
import {decibelText, decibels} from "../../web/page/decibels.js";

test("20 log10 of the gain", () => {
    assert.equal(decibels(1), 0);
    assert.equal(decibels(10), 20);
    assert.equal(decibels(0.1), -20);
    assert.ok(Math.abs(decibels(Math.SQRT1_2) + 3.0102999566398116) < 1e-12);
    assert.equal(decibels(0), -Infinity);
});

test("its text: six significant digits", () => {
    assert.equal(decibelText(0.394047), "-8.08904");
    assert.equal(decibelText(0.126878), "-17.9323");
    assert.equal(decibelText(1), "0.00000");
    assert.equal(decibelText(0), "-inf");
});
