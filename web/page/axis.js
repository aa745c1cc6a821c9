// The curve's axes as numbers: their ends and where their lines and labels
// go. No DOM: the curve (curve.js) draws what these say, and the worker
// takes the frequency axis's ends for a run's values from here too.

// The frequencies a log axis can draw, with room either side; others (0,
// and the largest and smallest doubles) are listed beside the curve.
export const DRAWN_FROM = 1e-300;
export const DRAWN_TO = 1e308;
// Room either side of the values drawn, in decades, before the axis's ends
// are rounded out.
const ROOM = 0.1;

// The nearest of 1, 2 and 5 times a power of ten at or below a positive x,
// and at or above it.
export function roundDown(x) {
    const n = Math.floor(Math.log10(x));
    for (const m of [5, 2, 1]) {
        if (Number(m + "e" + n) <= x) {
            return Number(m + "e" + n);
        }
    }
    return Number("5e" + (n - 1));
}

export function roundUp(x) {
    const n = Math.floor(Math.log10(x));
    for (const m of [1, 2, 5]) {
        if (Number(m + "e" + n) >= x) {
            return Number(m + "e" + n);
        }
    }
    return Number("1e" + (n + 1));
}

// A log axis from..to kHz, its ends 1, 2 or 5 times a power of ten, that
// holds low..high (0 < low <= high, within DRAWN_FROM..DRAWN_TO) with some
// room either side.
export function logEnds(low, high) {
    return {
        from: Math.max(DRAWN_FROM, roundDown(low / 10 ** ROOM)),
        to: Math.min(DRAWN_TO, roundUp(high * 10 ** ROOM)),
    };
}

// A frequency of the axis as it is written: plainly from 0.001 to 999999,
// else as 2e-7 or 5e300.
export function axisNumber(f) {
    if (f === 0) {
        return "0";
    }
    const n = Math.floor(Math.log10(f) + 1e-9);
    return n >= -3 && n <= 5 ? String(f) : f.toExponential().replace("e+", "e");
}

// The lines and labels of a log axis from..to over `across` pixels, each at
// a fraction of the way along (0 to 1). A label at every decade, or at
// every few where they are many, each the widest label's width and a gap
// from the next (digits of 14 px letters are narrower than 8 px); where
// fewer than two decades are in range, at 2 and 5 times them as well. A line
// at every labelled decade, at every decade where decades are 6 px apart or
// more, and at 2..9 times them where they are 40 px apart.
export function logTicks(from, to, across) {
    const lo = Math.log10(from);
    const hi = Math.log10(to);
    const first = Math.ceil(lo - 1e-9);
    const last = Math.floor(hi + 1e-9);
    const decade = (n) => axisNumber(Number("1e" + n));
    const widest = Math.max(decade(first).length, decade(last).length);
    const room = Math.max(1, Math.floor(across / (8 * widest + 12)));
    const labelStep = Math.max(1, Math.ceil((last - first + 1) / room));
    const decadeWidth = across / (hi - lo);
    const fewDecades = last - first < 1;
    const at = (n, k) => (n + Math.log10(k) - lo) / (hi - lo);
    const within = (n, k) => n + Math.log10(k) >= lo - 1e-9 && n + Math.log10(k) <= hi + 1e-9;
    const lines = [];
    const labels = [];
    for (let n = Math.floor(lo); n <= last; n++) {
        const labelled = n >= first && (n - first) % labelStep === 0;
        for (let k = 1; k < 10; k++) {
            if (!within(n, k)) {
                continue;
            }
            if (k === 1 ? labelled || decadeWidth >= 6 : decadeWidth >= 40) {
                lines.push(at(n, k));
            }
            if ((k === 1 && labelled) || (fewDecades && (k === 2 || k === 5))) {
                labels.push({at: at(n, k), text: axisNumber(Number(k + "e" + n))});
            }
        }
    }
    return {lines, labels};
}

// The gain axis for the levels drawn (dB, or the gain itself): its ends and
// a label step that keeps labels at least 28 px apart over `height` pixels.
export function gainAxis(least, most, inDb, height) {
    const from = inDb ? Math.floor(least) - 2 : 0;
    const to = inDb ? Math.max(1, Math.ceil(most) + 1) : Math.ceil(most * 10) / 10 + 0.1;
    const steps = inDb ? [1, 2, 5, 10, 20, 50] : [0.1, 0.2, 0.5];
    const step = steps.find((s) => (s * height) / (to - from) >= 28) || steps[steps.length - 1];
    const labels = [];
    for (let v = Math.ceil(from / step - 1e-9) * step; v <= to + 1e-9; v += step) {
        labels.push({value: v, text: inDb ? String(Math.round(v)) : v.toFixed(1)});
    }
    return {from, to, labels};
}

// A log axis's place along for a frequency (0 at from, 1 at to), and back.
export function logFraction(from, to, f) {
    return (Math.log10(f) - Math.log10(from)) / (Math.log10(to) - Math.log10(from));
}

export function logFrequency(from, to, fraction) {
    const lo = Math.log10(from);
    return 10 ** (lo + fraction * (Math.log10(to) - lo));
}

// A linear axis: 1, 2 or 5 times a power of ten at or above x > 0.
function niceStep(x) {
    const n = Math.floor(Math.log10(x));
    for (const m of [1, 2, 5, 10]) {
        if (m * 10 ** n >= x) {
            return m * 10 ** n;
        }
    }
    return 10 ** (n + 1);
}

// A number of the axis, free of the float error of k * step.
const tidy = (x) => Number(x.toPrecision(12));

// A linear axis from..to kHz that holds low..high (0 <= low <= high, finite)
// with some room either side, its ends whole steps (a tenth of the span, 1, 2
// or 5 times a power of ten); from 0 where low is within a span of it.
export function linearEnds(low, high) {
    const span = high - low || high || 1;
    const step = niceStep(span / 10);
    const below = Math.floor((low - span / 20) / step) * step;
    const above = Math.ceil((high + span / 20) / step) * step;
    const from = low <= span ? 0 : tidy(below) <= low ? tidy(below) : below;
    const to = tidy(above) >= high ? tidy(above) : above;
    return {from, to: Number.isFinite(to) && to >= high ? to : high};
}

// The lines and labels of a linear axis from..to over `across` pixels, at
// fractions of the way along: a label at each step, the steps 1, 2 or 5
// times a power of ten and far enough apart for the widest label; a line
// at each label, and at the fifths or halves of a step where they are 12 px
// apart.
export function linearTicks(from, to, across) {
    const span = to - from;
    const at = (v) => (v - from) / span;
    const labelsAt = (step) => {
        const made = [];
        for (let k = Math.ceil(from / step - 1e-9); k * step <= to * (1 + 1e-12); k++) {
            made.push({at: at(tidy(k * step)), text: axisNumber(tidy(k * step))});
        }
        return made;
    };
    const widestEnd = Math.max(axisNumber(from).length, axisNumber(to).length);
    let step = niceStep(span / Math.max(1, Math.floor(across / (8 * widestEnd + 12))));
    let labels = labelsAt(step);
    for (;;) {
        const widest = Math.max(...labels.map((label) => label.text.length), 3);
        if (labels.length < 3 || (labels[1].at - labels[0].at) * across >= 8 * widest + 12) {
            break;
        }
        step = niceStep(step * 1.01);
        labels = labelsAt(step);
    }
    const lines = labels.map((label) => label.at);
    for (const parts of [5, 2]) {
        const minor = step / parts;
        if ((minor / span) * across >= 12) {
            for (let k = Math.ceil(from / minor - 1e-9); k * minor <= to * (1 + 1e-12); k++) {
                if (k % parts !== 0) {
                    lines.push(at(k * minor));
                }
            }
            break;
        }
    }
    return {lines, labels};
}

// The place along an axis of either scale, and back.
export function axisFraction(scale, from, to, f) {
    return scale === "linear" ? (f - from) / (to - from) : logFraction(from, to, f);
}

export function axisFrequency(scale, from, to, fraction) {
    return scale === "linear" ? from + fraction * (to - from) : logFrequency(from, to, fraction);
}
