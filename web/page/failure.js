// Where the failed text stands: its line and column under the message, and
// the text itself selected in the text area, unless the text area has the
// focus (a selection there would be typed over) and the run was not asked
// for by Ctrl+Enter. A held text's view opens at its line.
import {$, say} from "./dom.js";
import {openView} from "./held_view.js";
import {state} from "./state.js";

// A new message, and where its failed text stands, is shown only once the
// typing has paused this long, so that a number being typed ("1e-" on the
// way to "1e-3") is not announced and marked as a failure; a message that
// goes away goes at once.
const PAUSE_MS = 500;
let waiting = 0;

// A message waiting for the pause is not shown: a new run has started.
export function holdMessage() {
    clearTimeout(waiting);
}

// The result's message, then `then` (at once, or after the pause).
export function showMessage(then) {
    clearTimeout(waiting);
    const result = state.result;
    const wait = state.typedAt + PAUSE_MS - performance.now();
    if (result.error !== "" && inPageWords(result) !== $("error").textContent && wait > 0) {
        waiting = setTimeout(() => {
            if (state.result === result) {
                showMessage(then);
            }
        }, wait);
        return;
    }
    say($("error"), inPageWords(result));
    showFailure();
    then();
}

// The console's message, but where its advice is for a file: a pasted text
// that starts with a byte-order mark was never saved.
const FILE_ADVICE = " (the input starts with a UTF-8 byte-order mark; save it as UTF-8 (without a byte-order mark) or ANSI)";
const PASTE_ADVICE = " (the pasted text starts with an invisible byte-order mark, U+FEFF; delete that first" +
                     " character, or copy the text again without it)";

function inPageWords(result) {
    return result.fromPaste ? result.error.replace(FILE_ADVICE, PASTE_ADVICE) : result.error;
}

function showFailure() {
    const failure = state.result.failure;
    $("error-place").hidden = failure === null;
    if (failure === null) {
        return;
    }
    $("error-where").textContent = "Line " + failure.line.toLocaleString("en") + ", column " +
                                   failure.column.toLocaleString("en") + " of the text.";
    $("select-failure").textContent = state.held === null ? "Select it" : "Show the line";
    if (state.held === null && (state.result.select || document.activeElement !== $("input"))) {
        selectFailure(false);
    }
}

// Lines shown before a held text's failed line.
const CONTEXT_LINES = 3;

function selectFailure(focus) {
    const failure = state.result.failure;
    if (failure === null) {
        return;
    }
    if (state.held !== null) {
        openView(Math.max(0, failure.line - 1 - CONTEXT_LINES)); // the lines before it too
        return;
    }
    const input = $("input");
    if (input.value !== state.result.text) {
        return; // the text has changed since
    }
    if (focus) {
        input.focus();
    }
    input.setSelectionRange(failure.start, failure.end);
}

export function initFailure() {
    $("select-failure").addEventListener("click", () => selectFailure(true));
}
