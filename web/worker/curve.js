// The gain curve: the program's gain at log-spaced frequencies over a range,
// and the circuit's minimum as the program prints it; for the fields'
// circuit (the probe's) or, beside another circuit's, for the design's.
import {coefficientsOf, gains, program} from "./program.js";

// The curve's default range in kHz and its points, log-spaced.
export const CURVE_FROM = 0.01;
export const CURVE_TO = 100;
export const CURVE_POINTS = 400;

// C's %.*g for a finite x >= 0.
export function formatG(x, digits) {
    const exponent = Number(x.toExponential(digits - 1).split("e")[1]);
    if (exponent < -4 || exponent >= digits) {
        const [mantissa, power] = x.toExponential(digits - 1).split("e");
        const sign = power[0] === "-" ? "-" : "+";
        const magnitude = power.replace(/^[+-]/, "").padStart(2, "0");
        return stripZeros(mantissa) + "e" + sign + magnitude;
    }
    return stripZeros(x.toFixed(digits - 1 - exponent));
}

function stripZeros(text) {
    return text.includes(".") ? text.replace(/\.?0+$/, "") : text;
}

function lowestRows(rows) {
    const values = rows.map(([, gain]) => Number(gain));
    const least = Math.min(...values);
    return values.flatMap((v, k) => (v === least ? [k] : []));
}

// The curve from start to stop kHz at points log-spaced frequencies, and the
// lowest gain the program prints near the lowest sampled point with a
// frequency where it prints it. Each of five sweeps spans the lowest points of
// the one before and their neighbours; near the minimum the printed gain stays
// the same over a run of frequencies, and the middle of the last run is taken,
// written with as few digits as keep it near the middle.
export function curve(start, stop, points, instance = program.probe) {
    const rows = evenRows(start, stop, points, "log", instance);
    const lowest = lowestRows(rows);
    let low = Number(rows[Math.max(lowest[0] - 1, 0)][0]);
    let high = Number(rows[Math.min(lowest[lowest.length - 1] + 1, rows.length - 1)][0]);
    let gain = "";
    let runLow = 0;
    let runHigh = 0;
    for (let round = 0; round < 5; round++) {
        const texts = [String(low)];
        for (let k = 1; k < 40; k++) {
            texts.push(String(low + ((high - low) * k) / 40));
        }
        texts.push(String(high));
        const sampled = gains(texts, instance);
        const run = lowestRows(sampled);
        const first = run[0];
        const last = run[run.length - 1];
        gain = sampled[first][1];
        runLow = Number(sampled[first][0]);
        runHigh = Number(sampled[last][0]);
        low = Number(sampled[Math.max(first - 1, 0)][0]);
        high = Number(sampled[Math.min(last + 1, sampled.length - 1)][0]);
    }
    let minimum = null;
    for (const [text] of [rows[0], rows[rows.length - 1]]) {
        if (Number(text) === runLow || Number(text) === runHigh) {
            minimum = [text, gain];
        }
    }
    const middle = (runLow + runHigh) / 2;
    for (let digits = 3; digits < 18 && minimum === null; digits++) {
        const text = formatG(middle, digits);
        const near = Math.abs(Number(text) - middle) <= (runHigh - runLow) / 4;
        if (near && start <= Number(text) && Number(text) <= stop && gains([text], instance)[0][1] === gain) {
            minimum = [text, gain];
        }
    }
    const found = minimum || [String(middle), gain];
    minimums.set(instance, found);
    return {from: start, to: stop, scale: "log", rows: withBends(rows, found, start, stop, "log", instance),
            minimum: found};
}

// The gain at points log-spaced frequencies from start to stop kHz, each
// written with six digits.
function evenRows(start, stop, points, scale, instance) {
    const low = Math.log10(start);
    const span = Math.log10(stop) - low;
    const sweep = [];
    for (let i = 0; i < points; i++) {
        const f = scale === "linear" ? start + ((stop - start) * i) / (points - 1)
                                     : 10 ** (low + (span * i) / (points - 1));
        sweep.push(formatG(Math.min(stop, Math.max(start, f)), 6));
    }
    return gains(sweep, instance);
}

// Where the curve bends between two of its points more than this (in dB,
// at the middle of the two on the log axis), that middle is sampled too,
// and so on into each half, at most BEND_ROUNDS times and BEND_POINTS
// points in all: so that the line passes through its minimum and its
// turning points at any span of the axis, where even steps would step
// over a notch narrower than they are.
const BEND_DB = 0.1;
const BEND_ROUNDS = 24;
const BEND_POINTS = 800;

const db = (gain) => 20 * Math.log10(Number(gain));

function withBends(rows, minimum, start, stop, scale, instance) {
    const middle = scale === "linear" ? (a, b) => a / 2 + b / 2 : (a, b) => Math.sqrt(a) * Math.sqrt(b);
    let points = rows.map(([text, gain]) => ({f: Number(text), text, gain}));
    if (minimum !== null && Number(minimum[0]) > start && Number(minimum[0]) < stop) {
        const f = Number(minimum[0]);
        const at = points.findIndex((point) => point.f >= f);
        if (points[at].f !== f) {
            points.splice(at, 0, {f, text: minimum[0], gain: minimum[1]});
        }
    }
    let added = 0;
    let open = points.slice(0, -1).map((point, i) => [point, points[i + 1]]);
    for (let round = 0; round < BEND_ROUNDS && open.length > 0 && added < BEND_POINTS; round++) {
        const asked = [];
        for (const [a, b] of open.slice(0, BEND_POINTS - added)) {
            const text = String(middle(a.f, b.f));
            if (Number(text) > a.f && Number(text) < b.f) {
                asked.push({a, b, f: Number(text), text});
            }
        }
        const sampled = gains(asked.map((point) => point.text), instance);
        open = [];
        const made = [];
        asked.forEach((point, k) => {
            point.gain = sampled[k][1];
            made.push(point);
            if (Math.abs(db(point.gain) - (db(point.a.gain) + db(point.b.gain)) / 2) > BEND_DB) {
                open.push([point.a, point], [point, point.b]);
            }
        });
        added += made.length;
        points = points.concat(made).sort((p, q) => p.f - q.f);
    }
    return points.map((point) => [point.text, point.gain]);
}

// Each instance's circuit's minimum, once its default curve has found it.
const minimums = new Map();

// The curve's rows from start to stop kHz on a "log" or "linear" axis: even
// steps, the minimum, and where it bends.
export function curveRows(start, stop, points, scale, instance = program.probe) {
    return withBends(evenRows(start, stop, points, scale, instance), minimums.get(instance) ?? null, start, stop,
                     scale, instance);
}

// The design's curve over the same range, sampled the same way, and its
// coefficients (for its phase): drawn faintly behind another circuit's.
export function designCurve(start, stop, points, scale) {
    const design = program.design;
    if (!minimums.has(design)) {
        curve(CURVE_FROM, CURVE_TO, CURVE_POINTS, design);
    }
    return {rows: curveRows(start, stop, points, scale, design), coefficients: coefficientsOf(design)};
}
