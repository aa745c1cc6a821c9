// The circuit's key figures for the page: the formulas' values in double
// (../page/key_figures.js), the program's own gain at 0 Hz, and the
// crossings of a level, bracketed by bisection on the program's exact gains
// (freqresp_compare_gain) down to neighbouring doubles, each end with the
// gain the program prints there.
import {findCrossings, keyFigures} from "../page/key_figures.js";
import {CURVE_FROM, CURVE_POINTS, CURVE_TO, curve} from "./curve.js";
import {gainOf, program, readOne} from "./program.js";

function componentValues() {
    const e = program.probe.exports;
    const [R1, R2, L, C] = new Float64Array(program.probe.memory.buffer, e.freqresp_components(), 4);
    return {R1, R2, L, C};
}

// levelText: the level in dB, as the program reads a number.
export async function figuresOf(levelText) {
    const figures = keyFigures(componentValues());
    const read = readOne(levelText);
    const zeroGain = gainOf("0");
    const minimum = curve(CURVE_FROM, CURVE_TO, CURVE_POINTS).minimum;
    if (read.value === null) {
        return {figures, zeroGain, minimum, level: null, crossings: []};
    }
    const level = figures.highFrequencyGain * 10 ** (read.value / 20);
    const compare = program.probe.exports.freqresp_compare_gain;
    // The exact gain's side of the level, as a gain to bisectCrossing: at
    // the level or above it counts as above.
    const side = (frequency) => level + compare(frequency, level);
    const texts = ["0"];
    for (let k = 0; k < CURVE_POINTS; k++) {
        texts.push(String(Number((CURVE_FROM * (CURVE_TO / CURVE_FROM) ** (k / (CURVE_POINTS - 1))).toPrecision(4))));
    }
    for (let power = 3; power <= 12; power++) {
        texts.push("1e" + power);
    }
    const samples = texts.map((text) => ({frequency: Number(text), text, gain: side(Number(text))}));
    const brackets = await findCrossings(samples, level, async (text) => side(Number(text)));
    const crossings = brackets.map(({low, high, asked}) => ({
        low: {text: low.text, gain: gainOf(low.text), below: low.gain < level},
        high: {text: high.text, gain: gainOf(high.text), below: high.gain < level},
        asked,
    }));
    return {figures, zeroGain, minimum, level, crossings};
}
