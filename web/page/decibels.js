// A gain in decibels: 20 log10 of the program's exact gain, in double (the
// program prints no decibels), and its text for the table and the CSV.

export function decibels(gain) {
    return 20 * Math.log10(gain);
}

// Six significant digits, as the program's own numbers; "-inf" for a gain
// of 0.
export function decibelText(gain) {
    const db = decibels(gain);
    if (db === -Infinity) {
        return '-inf';
    }
    return Number.isFinite(db) ? db.toPrecision(6) : String(db);
}
