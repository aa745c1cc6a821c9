// The CSV of a result (web/worker/csv.js).
import assert from "node:assert/strict";
import {test} from "node:test";
import {CSV_HEADER, CSV_HEADER_DB_PHASE, csvParts} from "../../web/worker/csv.js";

test("each value a row: its frequency as read, then its lines, across chunks", () => {
    const chunks = ["1\n2\n3\n4\n5\n6\n", "7\n8\n9\n"];
    const parts = csvParts(["0.5", "+2.", "1e3"], chunks, 3);
    assert.equal(parts[0], CSV_HEADER);
    assert.equal(parts.join(""), CSV_HEADER + "0.5,1,2,3\n+2.,4,5,6\n1e3,7,8,9\n");
    assert.equal(parts.length, 3);
});

test("no values: the header alone", () => {
    assert.equal(csvParts([], [], 3).join(""), CSV_HEADER);
});

test("more columns after the lines, each row's from its frequency and lines", () => {
    const parts = csvParts(["0.5", "2"], ["1\n2\n3\n4\n5\n6\n"], 3, (f, lines) => "," + f + "|" + lines[2] + ",x");
    assert.equal(parts.join(""), CSV_HEADER_DB_PHASE + "0.5,1,2,3,0.5|3,x\n2,4,5,6,2|6,x\n");
    assert.ok(CSV_HEADER_DB_PHASE.includes("dB") && CSV_HEADER_DB_PHASE.includes("phase"));
});
