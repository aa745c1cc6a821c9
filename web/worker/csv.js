// The CSV of a result: a header, then each value's frequency as it was read
// and its lines (|N|², |D|², the gain), from the output in the chunks the
// run made, so that no part is larger than a chunk's rows.
export const CSV_HEADER = "f_kHz,num_mag_sq,den_mag_sq,gain\n";

export function csvParts(frequencies, chunks, linesPerValue) {
    const parts = [CSV_HEADER];
    let i = 0;
    for (const chunk of chunks) {
        const fields = chunk.split("\n");
        const rows = [];
        for (let k = 0; k + linesPerValue < fields.length; k += linesPerValue) {
            rows.push(frequencies[i++] + "," + fields.slice(k, k + linesPerValue).join(",") + "\n");
        }
        parts.push(rows.join(""));
    }
    return parts;
}
