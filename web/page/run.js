// The runs and the held text: a new run over the text (the text area's, or
// the one the worker holds), its progress, Cancel, and its result into the
// state record, which the table, the output, the failure and the curve then
// show.
import {REPLY, REQUEST} from "../protocol.js";
import {tooLongToShow} from "../worker/text_window.js";
import {drop, request} from "./client.js";
import {syncComponents} from "./components.js";
import {drawResultCurve, stopCurveSteps} from "./curve.js";
import {$, inSteps, plural, say} from "./dom.js";
import {holdMessage, showMessage} from "./failure.js";
import {hideView} from "./held_view.js";
import {keepInLink} from "./link.js";
import {EMPTY_RESULT, state} from "./state.js";
import {tableSteps} from "./table.js";
import {render} from "./view.js";

// A text area lays out every line it holds, on every keystroke: a pasted,
// dropped or swept text of more lines or characters than these is held by
// the worker, out of view. At this size a keystroke is painted within
// 50 ms here (24 to 40 ms from the key to the paint; 32 to 56 ms at 2,000
// lines); typing past it keeps the text in the text area.
export const SHOWN_LINES = 1000;
export const SHOWN_CHARACTERS = 1 << 16;
// A run shows its progress once it has taken this long; a held text's at once.
const SHOW_PROGRESS_MS = 150;

const input = $("input");
const placeholder = input.placeholder;

export function tooLong(text) {
    return tooLongToShow(text, SHOWN_LINES, SHOWN_CHARACTERS);
}

// A new run over the text; any run before it is dropped. select: asked for
// by Ctrl+Enter.
export function compute(select = false) {
    keepInLink();
    // A run that replaces one whose progress is shown keeps it shown.
    const progressShown = state.run !== null && state.run.progressShown;
    giveUp();
    // What is left of showing the result before is not done: this run's
    // result replaces it, and the page is busy until then.
    inSteps("result", []);
    holdMessage();
    if (!state.ready) {
        return; // the run starts once the module is ready
    }
    // The fields' circuit first: the worker takes requests in order.
    syncComponents();
    let text = input.value;
    let file = null;
    if (state.held !== null) {
        text = state.held.waiting; // null once the worker has it
        state.held.waiting = null;
        file = state.held.sending;
        state.held.sending = null;
    }
    const run = {id: 0, started: performance.now(), timer: 0, values: 0,
                 text: state.held === null ? input.value : null, select, fromPaste: state.pasted,
                 progressShown};
    state.phase = "busy";
    $("progress").value = 0;
    $("progress-text").textContent = "";
    run.id = request("run", REQUEST.run,
                     {text, digits: $("two-digit-exponents").checked ? 2 : 3, held: state.held !== null, file},
                     (message) => runReply(run, message));
    state.run = run;
    if (state.held !== null) {
        showProgress();
    } else {
        run.timer = setTimeout(showProgress, SHOW_PROGRESS_MS);
        render();
    }
}

// Ends the run in progress, if any; its late replies never arrive.
function giveUp() {
    if (state.run !== null) {
        drop("run");
        clearTimeout(state.run.timer);
        state.run = null;
    }
}

function showProgress() {
    if (state.run !== null) {
        state.run.progressShown = true;
        state.status = {kind: "computing"};
        render();
    }
}

// Escape or Cancel: the run stops where it is.
export function stop() {
    const run = state.run;
    if (run === null) {
        return;
    }
    state.status = {kind: "cancelled", values: run.values};
    giveUp();
    // Nothing of the result before is offered as this text's: the table,
    // the output, the message, the dots and Copy and Download are emptied.
    state.result = {...EMPTY_RESULT, cancelled: true};
    showResult(() => {});
    // The focus goes back to the text, not to the page, when the button
    // that held it is hidden.
    const refocus = $("progress-box").contains(document.activeElement);
    state.phase = "cancelled";
    render();
    if (refocus) {
        input.focus();
    }
}

// The result in the state record, shown: the output, the table and the
// curve each in tasks of their own, so that the page answers between them;
// then `then`. The message waits for a pause in the typing (failure.js).
function showResult(then) {
    say($("copy-status"), "");
    stopCurveSteps();
    inSteps("result", [...outputSteps(), ...tableSteps(), () => drawResultCurve(() => showMessage(then))]);
}

// A long text into the worker's keeping: the text area stays in view,
// empty and read-only (the focus stays in it, and a paste there replaces
// the text), with a note and a way to see the text below it.
// text null: the worker holds it already (a long sweep), or file is given:
// a File the worker reads a slice at a time, never whole.
export function hold(text, file = null) {
    state.held = {waiting: text, sending: file, name: file === null ? null : file.name};
    input.value = "";
    input.readOnly = true;
    input.classList.add("held");
    input.placeholder = "A long text is held, as said below. Paste here to replace it, or Clear it to type.";
    $("big-input-note").textContent = file === null ? "A long text, being read…" : "A long file, being read…";
    $("big-input").hidden = false;
    hideView();
    compute();
}

export function release() {
    state.held = null;
    input.readOnly = false;
    input.classList.remove("held");
    input.placeholder = placeholder;
    $("big-input").hidden = true;
    hideView();
}

// lines null: a file whose lines are being counted as it is read.
export function describeHeld(lines, bytes, name = null) {
    const size = (lines === null ? "" : plural(lines, "line", "lines") + ", ") + (bytes / 1e6).toFixed(1) + " MB";
    $("big-input-note").textContent = name === null
        ? "A long text: " + size + ". It is computed in full but not shown in the box, where a text this long" +
          " would make every keystroke slow. Paste again to replace it."
        : "The file " + name + ": " + size + ". It is computed in full, read a slice at a time, but not shown" +
          " in the box. Open another file or paste to replace it.";
}

function runReply(run, message) {
    if (message.kind === REPLY.held) {
        if (state.held !== null) {
            describeHeld(message.lines, message.bytes, message.name ?? null);
        }
        return;
    }
    if (message.kind === REPLY.failed) {
        // Not the console's failure (that is a message in #error): the
        // page itself could not go on, for want of memory say.
        clearTimeout(run.timer);
        state.run = null;
        state.status = {kind: "run-failed", message: message.message};
        state.phase = "failed";
        render();
        return;
    }
    run.values = message.values;
    if (message.kind === REPLY.progress) {
        $("progress").value = message.size === 0 ? 1 : message.consumed / message.size;
        $("progress-text").textContent = plural(message.values, "value", "values") + " so far";
        return;
    }
    finish(run, message);
}

function finish(run, message) {
    clearTimeout(run.timer);
    const now = performance.now();
    const seconds = (now - run.started) / 1000;
    // For timing from outside (bench/page_speed.py): the run up to its
    // result's arrival, before the page shows it.
    performance.measure("freqresp run", {start: run.started, end: now});
    state.result = {...EMPTY_RESULT, id: message.id, values: message.values, error: message.error,
                    rows: message.rows, shown: message.shown, shownValues: message.shownValues,
                    extent: message.extent, failure: message.failure, text: run.text, select: run.select,
                    fromPaste: run.fromPaste,
                    outputBytes: message.outputBytes, outputHeld: message.outputHeld};
    state.run = null;
    state.status = {kind: "done", values: message.values, failed: message.error !== "", seconds};
    render(); // still busy until the result is shown
    showResult(() => {
        state.phase = "done";
        render();
    });
}

// The output's lines, OUTPUT_LINES_PER_STEP at a time: a block of text is
// laid out whole when it changes (3,000 lines took 30 to 40 ms here), and
// lines added at its end are laid out on their own.
const OUTPUT_LINES_PER_STEP = 600;

function outputSteps() {
    const shown = state.result.shown;
    const parts = [];
    let from = 0;
    while (from < shown.length) {
        let to = from;
        for (let k = 0; k < OUTPUT_LINES_PER_STEP && to < shown.length; k++) {
            const feed = shown.indexOf("\n", to);
            to = feed < 0 ? shown.length : feed + 1;
        }
        parts.push(shown.slice(from, to));
        from = to;
    }
    const output = $("output");
    return [() => showOutput(parts[0] ?? ""),
            ...parts.slice(1).map((part) => () => output.appendChild(document.createTextNode(part)))];
}

function showOutput(first) {
    const result = state.result;
    $("output").textContent = first;
    const more = result.shownValues < result.values;
    const note = $("output-note");
    note.hidden = !more;
    const all = (state.linesPerValue * result.values).toLocaleString("en") + " lines";
    note.textContent = !more
        ? ""
        : "The lines of the first " + plural(result.shownValues, "value", "values") + " of " +
          result.values.toLocaleString("en") + ": " +
          (result.outputHeld === false
              ? "the whole output, " + (result.outputBytes / 1e6).toFixed(1) + " MB, is too big to hold here;" +
                " Download .txt writes all " + all + " into a file you choose."
              : "Copy and Download hold all " + all + ".");
}
