// What the page is doing, drawn from the state record in one place: the
// body's data-state (for the style sheet and for tests), the status line,
// the progress and its Cancel, and which of the result's buttons can be
// used. Every change of the run, the result or the phase ends in render().
import {$, say} from "./dom.js";
import {state} from "./state.js";
import {statusText} from "./status.js";

const RESULT_BUTTONS = ["copy", "download-txt", "download-csv"];

export function render() {
    document.body.dataset.state = state.phase;
    say($("status"), statusText(state.status));
    // The progress (and Cancel) while a run that has shown it goes on.
    $("progress-box").hidden = !(state.phase === "busy" && state.run !== null && state.run.progressShown);
    // Copy and the downloads hold the result shown: none after Cancel.
    for (const id of RESULT_BUTTONS) {
        $(id).disabled = state.result.values === 0;
    }
    $("whole-range").disabled = !state.ready;
}
