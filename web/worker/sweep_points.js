// The frequencies of a sweep from..to kHz (from < to, both finite; from > 0
// for a log one), exactly: the ends are from and to themselves. A linear
// step is taken from the two ends' own weights, so a span wider than the
// largest double still gives finite values.
export function sweepValues(from, to, points, scale) {
    const values = new Array(points);
    const last = points - 1;
    const low = Math.log10(from);
    const span = Math.log10(to) - low;
    for (let i = 0; i < points; i++) {
        let value;
        if (i === 0) {
            value = from;
        } else if (i === last) {
            value = to;
        } else if (scale === "log") {
            value = 10 ** (low + (span * i) / last);
        } else {
            value = from * ((last - i) / last) + to * (i / last);
        }
        values[i] = Math.min(to, Math.max(from, value));
    }
    return values;
}

// A point's text: the fewest significant digits, at least MIN_DIGITS, that
// keep it within STEP_SHARE of the step before it from its exact value and
// above the point before it (so the points stay distinct and increasing),
// and below the sweep's end.
const MIN_DIGITS = 3;
const STEP_SHARE = 0.001;

function shortText(value, step, below, above) {
    for (let digits = MIN_DIGITS; digits <= 17; digits++) {
        const near = Number(value.toPrecision(digits));
        if (Math.abs(near - value) <= STEP_SHARE * step && near > below && near < above) {
            return String(near);
        }
    }
    return String(value);
}

// The sweep's text, one frequency a line: the ends as they were typed
// (fromText and toText, which the program reads as from and to), the
// points between them written short (shortText).
export function sweepText(fromText, toText, from, to, points, scale) {
    const values = sweepValues(from, to, points, scale);
    const texts = new Array(points);
    texts[0] = fromText;
    texts[points - 1] = toText;
    let before = from;
    for (let i = 1; i < points - 1; i++) {
        texts[i] = shortText(values[i], values[i] - values[i - 1], before, to);
        before = Number(texts[i]);
    }
    return texts.join("\n") + "\n";
}

export const MOST_POINTS = 1000000;

// Why a sweep's fields (their texts, trimmed) make no sweep, or "" when they
// make one; read(text) reads a field as the program does: {value} for
// exactly one number, else {value: null, kind} (2 for a number out of range).
export function sweepRefusal(from, to, points, scale, read) {
    const values = {};
    for (const [name, text] of [["From", from], ["To", to]]) {
        const field = read(text);
        if (field.value === null) {
            return field.kind === 2
                ? name + ": " + text + " is out of range."
                : name + ": \"" + text + "\" is not a number; write it as 0.01, 2.5 or 1e3.";
        }
        values[name] = field.value;
    }
    const count = read(points).value;
    if (count === null || !Number.isInteger(count) || count < 2 || count > MOST_POINTS) {
        return "Points: a whole number from 2 to " + MOST_POINTS.toLocaleString("en") + ".";
    }
    if (!(values.To > values.From)) {
        return "To must be above From.";
    }
    if (scale === "log" && !(values.From > 0)) {
        return "A log sweep starts above 0 kHz; a linear one can start at 0.";
    }
    return "";
}
