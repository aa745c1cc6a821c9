// The circuit's key figures from its four component values (R1 and R2 in
// ohm, L in henry, C in farad), in double, and the crossings of a gain level
// found by bisection on the program's own gains.
//
// With omega -> 0, H -> R1 / (R1 + R2); with omega -> infinity both real
// parts are ruled by the same -R1 L C omega^2, so H -> 1, exactly. The tank
// (C across R2 in series with L) has its natural frequency at
// 1 / (2 pi sqrt(L C)) and the quality factor sqrt(L / C) / R2.

export function keyFigures({R1, R2, L, C}) {
    return {
        zeroFrequencyGain: R1 / (R1 + R2),
        highFrequencyGain: 1,
        naturalFrequencyKhz: 1 / (2 * Math.PI * Math.sqrt(L * C)) / 1000,
        quality: Math.sqrt(L / C) / R2,
    };
}

// 3 dB below a gain (by default below the high-frequency limit).
export function threeDecibelsBelow(gain = 1) {
    return gain * 10 ** (-3 / 20);
}

// A probe between two frequencies lo < hi: the frequency with the fewest
// significant digits in the middle half of the stretch (on a log scale where
// the stretch spans more than a factor of 4), so that every frequency asked
// of the program has a short text; null when no double lies between them.
export function probeBetween(lo, hi) {
    let from = lo + (hi - lo) / 4;
    let to = lo + 3 * (hi - lo) / 4;
    let middle = lo + (hi - lo) / 2;
    if (lo > 0 && hi / lo > 4) {
        const ratio = hi / lo;
        from = lo * ratio ** 0.25;
        to = lo * ratio ** 0.75;
        middle = Math.sqrt(lo) * Math.sqrt(hi);
    }
    for (let digits = 1; digits <= 17; digits += 1) {
        const x = Number(middle.toPrecision(digits));
        if (x >= from && x <= to && x > lo && x < hi) {
            return x;
        }
    }
    return middle > lo && middle < hi ? middle : null;
}

// The text of a frequency: the shortest that reads back as it.
export function frequencyText(x) {
    return String(x);
}

// Where the gain crosses level between two frequencies whose gains lie on
// either side of it (a gain at the level counts as above it): bisection on
// gainAt(text), a promise of the program's gain for a frequency text, down
// to two neighbouring doubles. The bracket's ends, each with its text and
// its gain, and the count of gains asked for.
export async function bisectCrossing(low, high, level, gainAt) {
    let lo = {...low};
    let hi = {...high};
    const above = (gain) => gain >= level;
    if (above(lo.gain) === above(hi.gain)) {
        return null;
    }
    let asked = 0;
    for (;;) {
        const x = probeBetween(lo.frequency, hi.frequency);
        if (x === null) {
            break;
        }
        const text = frequencyText(x);
        const gain = await gainAt(text);
        asked += 1;
        if (above(gain) === above(lo.gain)) {
            lo = {frequency: x, text, gain};
        } else {
            hi = {frequency: x, text, gain};
        }
    }
    return {low: lo, high: hi, asked};
}

// Every crossing of level along samples, frequencies in increasing order
// with the program's gains ({frequency, text, gain}): a bracket for each
// pair of neighbours on either side of the level, each narrowed by
// bisectCrossing.
export async function findCrossings(samples, level, gainAt) {
    const crossings = [];
    for (let i = 1; i < samples.length; i += 1) {
        const a = samples[i - 1];
        const b = samples[i];
        if ((a.gain >= level) !== (b.gain >= level) && a.frequency < b.frequency) {
            crossings.push(await bisectCrossing(a, b, level, gainAt));
        }
    }
    return crossings;
}
