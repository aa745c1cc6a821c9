// A file read in pieces (web/worker/file_pieces.js): the pieces join to the
// file, each but the last ends just after white space, and the lines'
// index and windows are those of the same text held whole (text_window.js).
import assert from "node:assert/strict";
import {test} from "node:test";
import {addLines, fileLineIndex, fileLinesWindow, pieceReader} from "../../web/worker/file_pieces.js";
import {lineIndex, linesWindow} from "../../web/worker/text_window.js";

const isSpace = (byte) => byte === 32 || (byte >= 9 && byte <= 13);

// A seeded generator (xorshift), for texts of numbers, words, white space
// and multi-byte characters.
function generator(seed) {
    let x = seed >>> 0 || 1;
    return () => {
        x ^= x << 13;
        x >>>= 0;
        x ^= x >>> 17;
        x ^= x << 5;
        x >>>= 0;
        return x / 2 ** 32;
    };
}

function randomText(random, count) {
    const words = ["1", "0.5", "2e3", "-7.25", "kHz", "µs", "1,5", "∞", "é", "x".repeat(300)];
    const spaces = [" ", "\n", "\r\n", "\t", "\r", "  \n", "\n\n", "\v", "\f"];
    let text = "";
    for (let i = 0; i < count; i++) {
        text += words[Math.floor(random() * words.length)] + spaces[Math.floor(random() * spaces.length)];
    }
    return random() < 0.5 ? text : text + "12.5";
}

async function allPieces(blob, sliceBytes) {
    const reader = pieceReader(blob, sliceBytes);
    const pieces = [];
    for (;;) {
        const piece = await reader.next();
        pieces.push(piece);
        if (piece.last) {
            return pieces;
        }
    }
}

test("the pieces join to the file; each but the last ends just after a white space byte", async () => {
    const random = generator(37);
    for (let round = 0; round < 60; round++) {
        const bytes = new TextEncoder().encode(randomText(random, 1 + Math.floor(random() * 400)));
        const sliceBytes = 1 + Math.floor(random() * 700);
        const pieces = await allPieces(new Blob([bytes]), sliceBytes);
        assert.deepEqual(Buffer.concat(pieces.map((p) => p.bytes)), Buffer.from(bytes));
        assert.ok(pieces.at(-1).last && pieces.slice(0, -1).every((p) => !p.last));
        for (const piece of pieces.slice(0, -1)) {
            assert.ok(piece.bytes.length > 0 && isSpace(piece.bytes.at(-1)));
        }
    }
});

test("a slice with no white space is joined to the next; an empty file is one last piece", async () => {
    const pieces = await allPieces(new Blob(["123456789 123\n"]), 4);
    assert.deepEqual(pieces.map((p) => Buffer.from(p.bytes).toString()), ["123456789 ", "123\n", ""]);
    assert.deepEqual((await allPieces(new Blob([]), 4)).map((p) => [p.bytes.length, p.last]), [[0, true]]);
});

test("the lines' index and windows, as for the text held whole", async () => {
    const random = generator(3);
    for (let round = 0; round < 40; round++) {
        let text = randomText(random, 1 + Math.floor(random() * 600)).replace(/\r/g, "");
        if (random() < 0.3) {
            text += "\n";
        }
        const blob = new Blob([text]);
        const index = fileLineIndex(16);
        for (const piece of await allPieces(blob, 50 + Math.floor(random() * 300))) {
            addLines(index, piece.bytes);
        }
        const whole = lineIndex(text, 16);
        assert.equal(index.total, whole.total);
        for (let k = 0; k < 5; k++) {
            const from = Math.floor(random() * (whole.total + 3));
            const count = 1 + Math.floor(random() * 40);
            assert.deepEqual(await fileLinesWindow(blob, index, from, count, 20),
                             linesWindow(text, whole, from, count, 20), JSON.stringify({from, count}));
        }
    }
});

test("a CR before a line feed is not shown; a line longer than a read is cut", async () => {
    const long = "7".repeat(600000);
    const blob = new Blob(["1\r\n2 3\r\n" + long + " 4\n5"]);
    const index = fileLineIndex(1024);
    addLines(index, new Uint8Array(await blob.arrayBuffer()));
    const window = await fileLinesWindow(blob, index, 0, 10, 8);
    assert.deepEqual(window.lines, ["1", "2 3", "77777777...", "5"]);
    assert.equal(window.total, 4);
});
