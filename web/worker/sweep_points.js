// The frequencies of a sweep from..to kHz (from < to, both finite; from > 0
// for a log one), one a line. Each is written as the shortest text that
// reads back as the double computed for it, so the program computes exactly
// that frequency; the ends are from and to themselves. A linear step is
// taken from the two ends' own weights, so a span wider than the largest
// double still gives finite values.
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

export function sweepText(from, to, points, scale) {
    return sweepValues(from, to, points, scale).map(String).join("\n") + "\n";
}
