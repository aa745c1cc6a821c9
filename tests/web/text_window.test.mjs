// Windows on a long text by its lines (web/worker/text_window.js), against
// a plain split of the text.
import assert from "node:assert/strict";
import {test} from "node:test";
import {lineIndex, linesWindow, moreLinesThan, tooLongToShow} from "../../web/worker/text_window.js";

function reference(text) {
    const lines = text.split("\n");
    if (text.endsWith("\n") || text === "") {
        lines.pop();
    }
    return lines;
}

test("line counts: a final line end ends the last line", () => {
    for (const [text, total] of [["", 0], ["1", 1], ["1\n", 1], ["1\n2", 2], ["\n\n", 2], ["1\n".repeat(12000), 12000]]) {
        assert.equal(lineIndex(text, 4).total, total, JSON.stringify(text.slice(0, 10)));
    }
});

test("every window of random texts is the plain split's, cut at the width", () => {
    let seed = 3;
    const next = (n) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n;
    for (let round = 0; round < 200; round++) {
        const parts = [];
        for (let i = next(60); i > 0; i--) {
            parts.push("ab1 ".repeat(next(4)).slice(0, next(12)), "\n");
        }
        const text = parts.join("").slice(0, parts.length ? undefined : 0) + (next(2) ? "tail" : "");
        const lines = reference(text);
        const step = 1 + next(5);
        const index = lineIndex(text, step);
        assert.equal(index.total, lines.length);
        const from = next(lines.length + 3);
        const count = 1 + next(10);
        const width = 1 + next(8);
        const window = linesWindow(text, index, from, count, width);
        const start = Math.max(0, Math.min(from, lines.length - 1));
        assert.equal(window.from, start);
        assert.deepEqual(window.lines,
                         lines.slice(start, start + count).map((l) => (l.length > width ? l.slice(0, width) + "..." : l)));
    }
});

test("more lines than a limit, looking no further", () => {
    assert.equal(moreLinesThan("1\n2\n3", 2), true);
    assert.equal(moreLinesThan("1\n2\n", 2), false);
    assert.equal(moreLinesThan("1\n2", 2), false);
    assert.equal(tooLongToShow("x".repeat(11), 5, 10), true);
    assert.equal(tooLongToShow("1\n2\n3\n4\n5\n6", 5, 100), true);
    assert.equal(tooLongToShow("1\n2\n3\n4\n5\n", 5, 100), false);
});
