// The key figures and the crossings of a level (web/page/key_figures.js).
import assert from "node:assert/strict";
import {test} from "node:test";
import {bisectCrossing, findCrossings, keyFigures, probeBetween, threeDecibelsBelow} from "../../web/page/key_figures.js";

const design = {R1: 199.12, R2: 306.2, L: 0.1044, C: 2.7553e-7};

// |H| in double from the four values: an oracle in place of the program's
// gains, counting the frequencies asked for and keeping their texts.
function gainOracle({R1, R2, L, C}) {
    const asked = [];
    const gainAt = async (text) => {
        asked.push(text);
        const w = 2 * Math.PI * Number(text) * 1000;
        const nr = R1 * (1 - w * w * L * C);
        const ni = w * R1 * R2 * C;
        const dr = R1 + R2 - w * w * R1 * L * C;
        const di = w * (R1 * R2 * C + L);
        return Math.sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
    };
    return {gainAt, asked};
}

test("the design's figures: 0 Hz, the high-frequency limit, the tank's frequency and Q", () => {
    const k = keyFigures(design);
    assert.equal(k.zeroFrequencyGain, 199.12 / (199.12 + 306.2));
    assert.equal(k.zeroFrequencyGain.toPrecision(6), "0.394047");  // the program's gain at 0
    assert.equal(k.highFrequencyGain, 1);
    assert.equal(k.naturalFrequencyKhz.toPrecision(4), "0.9384");
    assert.ok(Math.abs(k.quality - Math.sqrt(0.1044 / 2.7553e-7) / 306.2) < 1e-15);
    assert.equal(k.quality.toPrecision(4), "2.010");
    assert.equal(threeDecibelsBelow(), 10 ** (-0.15));
    assert.equal(threeDecibelsBelow(0.5), 0.5 * 10 ** (-0.15));
});

test("the figures follow the values", () => {
    const k = keyFigures({...design, R1: 100, C: 330e-9});
    assert.equal(k.zeroFrequencyGain, 100 / 406.2);
    assert.equal(k.naturalFrequencyKhz, 1 / (2 * Math.PI * Math.sqrt(0.1044 * 330e-9)) / 1000);
});

test("a probe: short, inside the middle half, none between neighbouring doubles", () => {
    assert.equal(probeBetween(1, 2), 1.5);
    assert.equal(probeBetween(0.9, 1.3), 1);
    assert.equal(probeBetween(1, 1000), 30);
    assert.equal(probeBetween(0, 8), 4);
    const a = 1.2345;
    const b = a + 2 ** -52 * 1;  // the double after a (a is in [1, 2))
    assert.equal(probeBetween(a, b), null);
});

test("the design's -3 dB crossing: a bracket of neighbouring doubles, their gains on either side", async () => {
    const level = threeDecibelsBelow(keyFigures(design).highFrequencyGain);
    const {gainAt, asked} = gainOracle(design);
    const low = {frequency: 1, text: "1", gain: await gainAt("1")};
    const high = {frequency: 100, text: "100", gain: await gainAt("100")};
    const bracket = await bisectCrossing(low, high, level, gainAt);
    assert.ok(bracket.low.gain < level && bracket.high.gain >= level);
    assert.ok(bracket.low.frequency < bracket.high.frequency);
    assert.equal(probeBetween(bracket.low.frequency, bracket.high.frequency), null);
    assert.equal(Number(bracket.low.text), bracket.low.frequency);
    assert.equal(Number(bracket.high.text), bracket.high.frequency);
    // Each frequency asked for once, each a short text while the bracket is
    // wide; some 60 gains in all.
    assert.ok(bracket.asked < 80, `${bracket.asked}`);
    assert.ok(asked.slice(2, 8).every((t) => t.replace(/[-.e]|^0+/g, "").length <= 3), asked.slice(0, 10).join(" "));
    assert.equal(new Set(asked).size, asked.length);
    assert.equal(Math.round(bracket.low.frequency * 1000) / 1000, 3.215);
});

test("every crossing along a sampled curve: both sides of the minimum", async () => {
    const {gainAt} = gainOracle(design);
    const samples = [];
    for (const f of [0, 0.1, 0.5, 0.9, 1, 1.5, 3, 10, 100]) {
        samples.push({frequency: f, text: String(f), gain: await gainAt(String(f))});
    }
    const crossings = await findCrossings(samples, 0.3, gainAt);
    assert.equal(crossings.length, 2);
    const [down, up] = crossings;
    assert.ok(down.low.gain >= 0.3 && down.high.gain < 0.3);
    assert.ok(up.low.gain < 0.3 && up.high.gain >= 0.3);
    assert.ok(down.high.frequency < 0.9168 && up.low.frequency > 0.9168);
    // A level the curve never reaches: none.
    assert.deepEqual(await findCrossings(samples, 0.1, gainAt), []);
    // Two ends on the same side: no bracket.
    assert.equal(await bisectCrossing(samples[7], samples[8], 0.3, gainAt), null);
});
