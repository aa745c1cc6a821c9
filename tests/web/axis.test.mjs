// The curve's axes as numbers (web/page/axis.js).
import assert from "node:assert/strict";
import {test} from "node:test";
import {axisFraction, axisFrequency, axisNumber, gainAxis, linearEnds, linearTicks, logEnds, logFraction,
        logFrequency, logTicks, roundDown, roundUp}
    from "../../web/page/axis.js";

test("ends round out to 1, 2 or 5 times a power of ten", () => {
    const cases = [[1, 1, 1], [1.5, 1, 2], [2, 2, 2], [3, 2, 5], [7, 5, 10], [0.013, 0.01, 0.02],
                   [9.99e307, 5e307, 1e308], [1e-300, 1e-300, 1e-300]];
    for (const [x, down, up] of cases) {
        assert.equal(roundDown(x), down, "down " + x);
        assert.equal(roundUp(x), up, "up " + x);
    }
});

test("a log axis holds its values with room either side, within the drawable range", () => {
    assert.deepEqual(logEnds(1000, 5000), {from: 500, to: 10000});
    assert.deepEqual(logEnds(1, 1), {from: 0.5, to: 2});
    assert.deepEqual(logEnds(1e300, 2e307), {from: 5e299, to: 5e307});
    assert.deepEqual(logEnds(1e-300, 1e308), {from: 1e-300, to: 1e308});
    // Randomized: the ends are 1, 2 or 5 times a power of ten and hold the values.
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    for (let i = 0; i < 2000; i++) {
        const a = 10 ** (next() * 600 - 299);
        const b = a * 10 ** (next() * 5);
        if (b > 1e307) {
            continue;
        }
        const {from, to} = logEnds(a, b);
        assert.ok(from < a && to > b, [a, b, from, to].join(" "));
        for (const end of [from, to]) {
            assert.match(end.toExponential(), /^[125]e[+-]\d+$/);
        }
    }
});

test("axis numbers are plain from 0.001 to 999999, else exponents", () => {
    assert.deepEqual([0.001, 0.5, 1, 10000, 100000, 1e6, 2e-7, 5e300].map(axisNumber),
                     ["0.001", "0.5", "1", "10000", "100000", "1e6", "2e-7", "5e300"]);
});

test("log ticks: a label at each decade when there is room, 2 and 5 under two decades", () => {
    const wide = logTicks(0.01, 100, 800);
    assert.deepEqual(wide.labels.map((l) => l.text), ["0.01", "0.1", "1", "10", "100"]);
    assert.deepEqual(wide.labels.map((l) => l.at), [0, 0.25, 0.5, 0.75, 1]);
    // Lines at 2..9 times each decade here: 200 px a decade.
    assert.equal(wide.lines.length, 4 * 9 + 1);
    const narrow = logTicks(0.5, 2, 800);
    assert.deepEqual(narrow.labels.map((l) => l.text), ["0.5", "1", "2"]);
    // 600 decades on 270 px: few labels, every one at least its width apart.
    const many = logTicks(1e-300, 1e300, 270);
    assert.ok(many.labels.length >= 2 && many.labels.length <= 6, String(many.labels.length));
    for (let i = 1; i < many.labels.length; i++) {
        const gap = (many.labels[i].at - many.labels[i - 1].at) * 270;
        assert.ok(gap >= 8 * 6 + 12, String(gap));
    }
    for (const at of [...many.lines, ...many.labels.map((l) => l.at)]) {
        assert.ok(at >= -1e-9 && at <= 1 + 1e-9);
    }
});

test("the gain axis's labels are at least 28 px apart and cover the levels", () => {
    for (const [least, most, inDb, height] of [[-17.9, -0.1, true, 350], [-17.9, -0.1, true, 150],
                                               [0.12, 0.99, false, 350], [-300, 0, true, 200]]) {
        const axis = gainAxis(least, most, inDb, height);
        assert.ok(axis.from <= least && axis.to >= most);
        const values = axis.labels.map((l) => l.value);
        for (let i = 1; i < values.length; i++) {
            assert.ok(((values[i] - values[i - 1]) * height) / (axis.to - axis.from) >= 28 - 1e-9 ||
                      values[i] - values[i - 1] === (inDb ? 50 : 0.5));
        }
    }
    assert.deepEqual(gainAxis(0.126878, 0.99, false, 350).labels.map((l) => l.text).slice(0, 3),
                     ["0.0", "0.1", "0.2"]);
});

test("a place along a log axis and its frequency are inverse", () => {
    for (const [from, to] of [[0.01, 100], [1e-300, 1e308], [0.5, 2]]) {
        for (const fraction of [0, 0.1, 0.5, 0.93, 1]) {
            const f = logFrequency(from, to, fraction);
            assert.ok(Math.abs(logFraction(from, to, f) - fraction) < 1e-12);
        }
    }
});

test("a linear axis holds its values, from 0 where they are near it, its ends whole steps", () => {
    assert.deepEqual(linearEnds(0, 2.5), {from: 0, to: 3});
    assert.deepEqual(linearEnds(1, 20000), {from: 0, to: 22000});
    assert.deepEqual(linearEnds(1000, 1010), {from: 999, to: 1011});
    assert.deepEqual(linearEnds(5, 5), {from: 0, to: 5.5});
    assert.deepEqual(linearEnds(0, 0), {from: 0, to: 0.1});
    const top = linearEnds(0, 1.7976931348623157e308);
    assert.ok(Number.isFinite(top.to) && top.to >= 1.7976931348623157e308);
    let seed = 11;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    for (let i = 0; i < 2000; i++) {
        const low = next() * 10 ** (next() * 12 - 6);
        const high = low + next() * 10 ** (next() * 12 - 6);
        const {from, to} = linearEnds(low, high);
        assert.ok(from <= low && to >= high && from >= 0, [low, high, from, to].join(" "));
    }
});

test("linear ticks: labels of whole steps, far enough apart, within the axis", () => {
    const ticks = linearTicks(0, 100, 800);
    assert.deepEqual(ticks.labels.map((l) => l.text), ["0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"]
        .flatMap((t, i) => (i === 0 ? [t] : [String(10 * i - 5), t])));
    const narrow = linearTicks(0, 2.75, 270);
    assert.deepEqual(narrow.labels.map((l) => l.text), ["0", "0.5", "1", "1.5", "2", "2.5"]);
    for (const [from, to, across] of [[0, 22000, 270], [999, 1011, 500], [0, 1.1, 900], [0, 1e308, 270]]) {
        const {labels, lines} = linearTicks(from, to, across);
        assert.ok(labels.length >= 2, [from, to].join(" "));
        const widest = Math.max(...labels.map((l) => l.text.length), 3);
        for (let i = 1; i < labels.length; i++) {
            assert.ok((labels[i].at - labels[i - 1].at) * across >= 8 * widest + 12 - 1e-6, [from, to, across].join(" "));
        }
        for (const at of [...lines, ...labels.map((l) => l.at)]) {
            assert.ok(at >= -1e-9 && at <= 1 + 1e-9);
        }
    }
});

test("either scale's place and frequency are inverse", () => {
    for (const scale of ["linear", "log"]) {
        for (const fraction of [0, 0.3, 1]) {
            assert.ok(Math.abs(axisFraction(scale, 0.5, 20, axisFrequency(scale, 0.5, 20, fraction)) - fraction) < 1e-12);
        }
    }
});
