// The status line's words for what the state record says the page is
// doing or has done: {kind} is loading, computing, done ({values, failed,
// seconds}), cancelled ({values}), run-failed ({message}: the page itself
// could not go on) or not-started ({message, servedFromDisk}: the program
// could not be started).
import {plural} from "./dom.js";

// A run of this many values says how long it took.
const TIMED_VALUES = 10000;

export function statusText(status) {
    switch (status.kind) {
        case "loading":
            return "Loading the program…";
        case "computing":
            return "Computing…";
        case "cancelled":
            return "Cancelled after " + plural(status.values, "value", "values") + ".";
        case "run-failed":
            return "The page could not compute this text: " + status.message;
        case "not-started":
            // The served form needs a server: from file:// it may fetch nothing.
            return "The program could not be started: " + String(status.message).replace(/\.$/, "") +
                   (status.servedFromDisk
                        ? ". Opened from disk, this page needs its single-file form, freqresp.html;" +
                              " this folder's form needs a web server (python3 -m http.server)."
                        : "");
        case "done":
            return plural(status.values, "value", "values") + (status.failed ? " before the failure" : "") +
                   (status.values >= TIMED_VALUES ? " in " + status.seconds.toFixed(2) + " s" : "") + ".";
        default:
            return "";
    }
}
