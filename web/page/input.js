// The text area and the keys: typing runs the text (after a pause in the
// typing for a long one), a paste too long to show goes from the clipboard
// to the worker, never through the text area's editing, Ctrl+Enter computes
// again and Escape stops a run, wherever the focus is.
import {drop} from "./client.js";
import {$} from "./dom.js";
import {compute, hold, release, stop, tooLong} from "./run.js";
import {state} from "./state.js";

// From this many characters on, a run waits for a pause in the typing.
const DEFER_FROM = 1 << 14;
const DEFER_MS = 250;
let deferred = 0;

// Typing, deleting and undoing keep the text in the text area, the caret
// where it is and every key, also past the limit of what is held out of
// view; a drop or a text put in otherwise is held when it is too long.
function typed(event) {
    const kind = event.inputType || "";
    return /^(insert|delete|history)/.test(kind) && kind !== "insertFromDrop" && kind !== "insertFromPaste";
}

function computeNow(select = false) {
    clearTimeout(deferred);
    compute(select);
}

// A paste into a held text replaces it.
function pasted(event) {
    const input = $("input");
    const text = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
    state.pasted = true;
    if (state.held === null) {
        const value = input.value;
        const joined = value.slice(0, input.selectionStart) + text + value.slice(input.selectionEnd);
        if (!tooLong(joined)) {
            return; // the text area takes it
        }
        event.preventDefault();
        clearTimeout(deferred);
        hold(joined);
        return;
    }
    event.preventDefault();
    clearTimeout(deferred);
    if (tooLong(text)) {
        hold(text);
    } else {
        release();
        input.value = text; // the text area makes its line ends LF
        compute();
    }
}

export function initInput() {
    const input = $("input");
    input.addEventListener("paste", pasted);
    input.addEventListener("input", (event) => {
        drop("sweep"); // the text typed wins over a sweep still being made
        clearTimeout(deferred);
        if (typed(event)) {
            state.typedAt = performance.now();
            state.pasted = false;
        } else if (event.inputType !== "insertFromPaste") {
            state.pasted = false;
        }
        if (!typed(event) && tooLong(input.value)) {
            hold(input.value); // a drop, or a text put in by a script
        } else if (input.value.length >= DEFER_FROM) {
            deferred = setTimeout(compute, DEFER_MS);
        } else {
            compute();
        }
    });
    $("clear-input").addEventListener("click", () => {
        state.pasted = false;
        release();
        input.value = "";
        input.focus();
        computeNow();
    });
    $("two-digit-exponents").addEventListener("change", () => computeNow());
    $("cancel").addEventListener("click", stop);
    document.addEventListener("keydown", (event) => {
        if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            computeNow(true);
        } else if (event.key === "Escape" && state.run !== null) {
            stop();
        }
    });
}
