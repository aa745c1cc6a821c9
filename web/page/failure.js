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

// The result's message, then `then` (at once, or after the pause).
export function showMessage(then) {
    clearTimeout(waiting);
    const result = state.result;
    const wait = state.typedAt + PAUSE_MS - performance.now();
    if (result.error !== "" && result.error !== $("error").textContent && wait > 0) {
        waiting = setTimeout(() => {
            if (state.result === result) {
                showMessage(then);
            }
        }, wait);
        return;
    }
    say($("error"), result.error);
    showFailure();
    then();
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

function selectFailure(focus) {
    const failure = state.result.failure;
    if (failure === null) {
        return;
    }
    if (state.held !== null) {
        openView(Math.max(0, failure.line - 1));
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
