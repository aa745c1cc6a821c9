// The status line's words (web/page/status.js).
import assert from "node:assert/strict";
import {test} from "node:test";
import {statusText} from "../../web/page/status.js";

test("each state in the status line's words", () => {
    const cases = [
        [{kind: "loading"}, "Loading the program…"],
        [{kind: "computing"}, "Computing…"],
        [{kind: "cancelled", values: 0}, "Cancelled after 0 values."],
        [{kind: "cancelled", values: 1}, "Cancelled after 1 value."],
        [{kind: "cancelled", values: 159744}, "Cancelled after 159,744 values."],
        [{kind: "done", values: 3, failed: false, seconds: 0.01}, "3 values."],
        [{kind: "done", values: 1, failed: true, seconds: 0.01}, "1 value before the failure."],
        [{kind: "done", values: 9999, failed: false, seconds: 1.5}, "9,999 values."],
        [{kind: "done", values: 10000, failed: false, seconds: 0.123}, "10,000 values in 0.12 s."],
        [{kind: "done", values: 1000000, failed: true, seconds: 2}, "1,000,000 values before the failure in 2.00 s."],
        [{kind: "run-failed", message: "out of memory"}, "The page could not compute this text: out of memory"],
        [{kind: "not-started", message: "the worker stopped.", servedFromDisk: false},
         "The program could not be started: the worker stopped"],
        [{kind: "not-started", message: "Failed to fetch", servedFromDisk: true},
         "The program could not be started: Failed to fetch. Opened from disk, this page needs its single-file" +
         " form, freqresp.html; this folder's form needs a web server (python3 -m http.server)."],
    ];
    for (const [status, text] of cases) {
        assert.equal(statusText(status), text, JSON.stringify(status));
    }
});
