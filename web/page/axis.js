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
