// The runs: the text of the latest one, held here (a long text never passes
// through the page's thread), the run in progress, in slices, and the last
// run that ended, whose whole output Copy and Download take.
import {REPLY} from "../protocol.js";
import {decibelText} from "../page/decibels.js";
import {coefficientsFromList, phaseDegrees, phaseText} from "../page/phase.js";
import {csvParts} from "./csv.js";
import {coefficientsOf, errorText, failurePlace, gains, inputText, program, readOne, start, step, takeOutput,
    takeValues} from "./program.js";
import {sweepRefusal, sweepText} from "./sweep_points.js";
import {lineIndex, linesWindow} from "./text_window.js";
import {addValues, allTexts, cut, extentOf, valueRecord} from "./values.js";

// How long one slice of a run may hold the worker before it reports progress
// and looks at its messages (a cancel, a newer run).
const SLICE_MS = 40;
// What of a result reaches the page: the rows of its table and curve, and the
// values whose lines it shows as text (a text block lays out every line).
const TABLE_ROWS = 3000;
const SHOWN_VALUES = 1000;
// A line of the text's view: at most this many characters, then "...";
// where every LINE_STEP-th line starts is kept.
const VIEW_LINE = 200;
const LINE_STEP = 1024;

let text = ""; // the text of the latest run
let index = null; // its lineIndex, made on demand
let current = null; // the run in progress: {id, text, size, at, values, chunks, head, record}
let finished = null; // the last run that ended: {id, text, chunks, values, record}
let post = null; // (id, kind, fields) => void

// A zero-delay continuation that lets queued messages in first (a timer
// would be clamped to several milliseconds when nested).
const channel = new MessageChannel();
channel.port1.onmessage = slice;

export function setPoster(poster) {
    post = poster;
}

function keepText(made) {
    text = made;
    index = null;
}

function textIndex() {
    if (index === null) {
        index = lineIndex(text, LINE_STEP);
    }
    return index;
}

export function startRun(id, message) {
    current = null;
    if (message.text !== null) {
        keepText(message.held && message.text.includes("\r") ? message.text.replace(/\r\n?/g, "\n") : message.text);
    }
    const {size, at} = start(program.runner, text, message.digits);
    if (message.held) {
        post(id, REPLY.held, {lines: textIndex().total, bytes: size});
    }
    current = {id, text, size, at, values: 0, chunks: [], head: "", record: valueRecord(TABLE_ROWS),
               coefficients: coefficientsOf(program.runner)};
    slice();
}

export function cancelRun(id) {
    if (current !== null && current.id === id) {
        current = null;
    }
}

// Runs the current run for one slice, then reports and lets messages in.
function slice() {
    const run = current;
    if (run === null) {
        return;
    }
    try {
        runSlice(run);
    } catch (error) {
        current = null;
        post(run.id, REPLY.failed, {message: describe(error)});
    }
}

export function describe(error) {
    return String(error && error.message ? error.message : error);
}

function runSlice(run) {
    const runner = program.runner;
    const lines = program.lines;
    const deadline = performance.now() + SLICE_MS;
    let more;
    do {
        more = step(runner);
        addValues(run.record, run.text, takeValues(runner));
        const output = takeOutput(runner);
        if (output !== "") {
            run.chunks.push(output);
            if (run.values < TABLE_ROWS) {
                run.head += output;
            }
            run.values += countLines(output) / lines;
        }
    } while (more && performance.now() < deadline);
    if (more) {
        post(run.id, REPLY.progress,
             {values: run.values, consumed: runner.exports.freqresp_consumed(), size: run.size});
        channel.port2.postMessage(null);
        return;
    }
    current = null;
    finished = {id: run.id, text: run.text, chunks: run.chunks, values: run.values, record: run.record,
                coefficients: run.coefficients};
    const tableRows = Math.min(run.values, TABLE_ROWS);
    const head = headOf(run.head, tableRows);
    const shownValues = Math.min(run.values, SHOWN_VALUES);
    post(run.id, REPLY.done, {
        values: run.values,
        error: errorText(runner),
        status: runner.exports.freqresp_status(),
        rows: rowsOf(run.record, head, run.coefficients),
        shown: shownValues === run.values ? run.chunks.join("") : headOf(head, shownValues),
        shownValues,
        extent: extentOf(run.record, gains),
        failure: failureOf(run),
        outputBytes: run.chunks.reduce((sum, chunk) => sum + chunk.length, 0),
    });
}

function countLines(output) {
    let count = 0;
    for (let at = output.indexOf("\n"); at >= 0; at = output.indexOf("\n", at + 1)) {
        count++;
    }
    return count;
}

// The first lines of an output, as many as the values asked for.
function headOf(output, values) {
    let at = 0;
    for (let i = 0; i < program.lines * values && at >= 0; i++) {
        at = output.indexOf("\n", at) + 1 || -1;
    }
    return at < 0 ? output : output.slice(0, at);
}

// The rows the page shows for a run's first values: [frequency as shown,
// |N|², |D|², gain, frequency as read, the gain in dB, the phase], the
// last two computed in double.
function rowsOf(record, head, coefficients) {
    const lines = program.lines;
    const fields = head.split("\n");
    return record.texts.map((token, i) => {
        const own = fields.slice(lines * i, lines * (i + 1));
        return [cut(token), ...own, record.numbers[i], decibelText(Number(own[lines - 1])),
                phaseText(phaseDegrees(coefficients, record.numbers[i]))];
    });
}

// A CSV row's dB and phase columns: the frequency's text read as the
// program reads it (for a text the program took, JavaScript's reading is
// the same correctly rounded double).
function dbAndPhase(coefficients) {
    return (frequency, lines) => "," + decibelText(Number(lines[lines.length - 1])) + "," +
        phaseText(phaseDegrees(coefficients, Number(frequency)));
}

// Where the failed text of a run stands, from the module: start and end
// index the text (as a text area's selection does); line and column count
// from 1, the column in characters (the line's text before the failed one
// is numbers and white space); null when the run did not fail on a text.
function failureOf(run) {
    const place = failurePlace(program.runner);
    if (place === null) {
        return null;
    }
    const failed = inputText(program.runner, run.at, place.start, place.end);
    return {start: place.start, end: place.start + failed.length, line: place.line, column: place.column};
}

// Lines of the latest run's text, for a view of it.
export function linesOf(from, count) {
    return linesWindow(text, textIndex(), from, count, VIEW_LINE);
}

// The whole result of run `of` as a Blob, or null when it is no longer the
// last that ended.
export function exportOf(of, format) {
    if (finished === null || finished.id !== of) {
        return null;
    }
    if (format === "csv") {
        return new Blob(csvParts(allTexts(finished.record, finished.text), finished.chunks, program.lines,
                                 dbAndPhase(finished.coefficients)),
                        {type: "text/csv"});
    }
    return new Blob(finished.chunks, {type: "text/plain"});
}

// A sweep's text, from its fields' texts as the program reads them: to the
// page when it can show it, else held here as the text of the next run; or
// why the fields make no sweep.
export function sweepOf(message) {
    const refusal = sweepRefusal(message.from, message.to, message.points, message.scale, readOne);
    if (refusal !== "") {
        return {refusal};
    }
    const [from, to, points] = [message.from, message.to, message.points].map((field) => readOne(field).value);
    const made = sweepText(message.from, message.to, from, to, points, message.scale);
    if (points <= message.shownLines && made.length <= message.shownCharacters) {
        return {text: made};
    }
    current = null;
    keepText(made);
    return {text: null, lines: points, bytes: made.length};
}
