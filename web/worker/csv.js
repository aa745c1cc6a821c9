// The CSV of a result: a header, then each value's frequency as it was read
// and its lines (|N|², |D|², the gain), from the output in the chunks the
// run made, so that no part is larger than a chunk's rows.
export const CSV_HEADER = "f_kHz,num_mag_sq,den_mag_sq,gain\n";
// With the two columns computed in double from the program's numbers: the
// printed gain in dB and the phase in degrees (the program prints neither).
export const CSV_HEADER_DB_PHASE =
    "f_kHz,num_mag_sq,den_mag_sq,gain,gain_dB_in_double,phase_deg_in_double\n";

// extra(frequency text, the value's lines): the text of more columns after
// the lines (each with its comma before it), or none.
export function csvParts(frequencies, chunks, linesPerValue, extra = null) {
    const parts = [extra === null ? CSV_HEADER : CSV_HEADER_DB_PHASE];
    let i = 0;
    for (const chunk of chunks) {
        const fields = chunk.split("\n");
        const rows = [];
        for (let k = 0; k + linesPerValue < fields.length; k += linesPerValue) {
            const lines = fields.slice(k, k + linesPerValue);
            const f = frequencies[i++];
            rows.push(f + "," + lines.join(",") + (extra === null ? "" : extra(f, lines)) + "\n");
        }
        parts.push(rows.join(""));
    }
    return parts;
}
