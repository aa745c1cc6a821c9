// The runs: the text of the latest one, held here (a long text never passes
// through the page's thread), the run in progress, in slices, and the last
// run that ended, whose whole output Copy and Download take.
import {REPLY} from "../protocol.js";
import {decibelText} from "../page/decibels.js";
import {coefficientsFromList, phaseDegrees, phaseText} from "../page/phase.js";
import {CSV_HEADER_DB_PHASE, csvParts} from "./csv.js";
import {fileLineIndex, fileLinesWindow, addLines, pieceReader} from "./file_pieces.js";
import {STEP_MORE, STEP_PIECE, addPiece, coefficientsOf, errorText, exporterWith, failurePlace, gains, inputText,
    program, readOne, start, startPieces, step, stepPieces, takeOutput, takeValues, textAt,
    valueText} from "./program.js";
import {writeParts} from "./stream_writer.js";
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
// The most output a run over a file keeps for Copy and Download (more is
// written out again from the file, into a file the user chooses).
export const HOLD_BYTES = 32 * 1000 * 1000;
// The module's offsets in a text are 32-bit: the largest file it runs.
export const MOST_FILE_BYTES = 2 ** 32 - 1;

let text = ""; // the text of the latest run
let index = null; // its lineIndex, made on demand
let file = null; // the file of the latest run, read in pieces, or null for a text
let fileIndex = null; // its fileLineIndex, made as its run reads it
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
    file = null;
}

function textIndex() {
    if (index === null) {
        index = lineIndex(text, LINE_STEP);
    }
    return index;
}

export function startRun(id, message) {
    current = null;
    if (message.file) {
        keepText("");
        file = message.file;
    }
    if (file !== null && !message.file && (message.text !== null || !message.held)) {
        keepText("");
    }
    if (file !== null) {
        startFileRun(id, message.digits);
        return;
    }
    if (message.text !== null) {
        keepText(message.held && message.text.includes("\r") ? message.text.replace(/\r\n?/g, "\n") : message.text);
    }
    const {size, at} = start(program.runner, text, message.digits);
    if (message.held) {
        post(id, REPLY.held, {lines: textIndex().total, bytes: size});
    }
    current = {id, text, size, at, values: 0, chunks: [], head: "", record: valueRecord(TABLE_ROWS),
               coefficients: coefficientsOf(program.runner), outputBytes: 0, reader: null};
    slice();
}

// A run over the held file, a piece at a time: what it keeps of the output
// is bounded (HOLD_BYTES), as are the table's rows and the shown lines.
function startFileRun(id, digits) {
    fileIndex = fileLineIndex(LINE_STEP);
    if (file.size > MOST_FILE_BYTES) {
        post(id, REPLY.failed, {message: "the file is " + (file.size / 1e9).toFixed(1) + " GB, and the page reads" +
                                " files of up to 4.2 GB; the console program reads any (freqresp < " + file.name +
                                " > freqresp.txt)"});
        return;
    }
    startPieces(program.runner, digits);
    post(id, REPLY.held, {lines: null, bytes: file.size, name: file.name});
    const held = {slice: (from, to) => valueText(program.runner, from, to)};
    current = {id, text: held, size: file.size, at: 0, values: 0, chunks: [], head: "",
               record: valueRecord(TABLE_ROWS, false), coefficients: coefficientsOf(program.runner), outputBytes: 0,
               reader: pieceReader(file), file, digits, componentTexts: program.componentTexts, index: fileIndex};
    slice();
}

// The next piece of a file's run, then its next slice; a failure to read
// the file ends the run.
function nextPiece(run) {
    run.reader.next().then((piece) => {
        if (current !== run) {
            return;
        }
        addLines(run.index, piece.bytes);
        addPiece(program.runner, piece);
        slice();
    }).catch((error) => {
        if (current === run) {
            current = null;
            post(run.id, REPLY.failed, {message: "the file could not be read: " + describe(error)});
        }
    });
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
    let answer;
    do {
        answer = run.reader === null ? (step(runner) ? STEP_MORE : 0) : stepPieces(runner);
        addValues(run.record, run.text, takeValues(runner));
        const output = takeOutput(runner);
        if (output !== "") {
            run.outputBytes += output.length;
            if (run.chunks !== null) {
                run.chunks.push(output);
            }
            if (run.values < TABLE_ROWS) {
                run.head += output;
            }
            run.values += countLines(output) / lines;
        }
        if (run.reader !== null && run.chunks !== null && run.outputBytes > HOLD_BYTES) {
            run.chunks = null; // too big to hold: only what the page shows is kept
        }
    } while (answer === STEP_MORE && performance.now() < deadline);
    if (answer === STEP_PIECE) {
        nextPiece(run);
        return;
    }
    const more = answer === STEP_MORE;
    if (more) {
        post(run.id, REPLY.progress,
             {values: run.values, consumed: runner.exports.freqresp_consumed(), size: run.size});
        channel.port2.postMessage(null);
        return;
    }
    current = null;
    finished = {id: run.id, text: run.text, chunks: run.chunks, values: run.values, record: run.record,
                coefficients: run.coefficients, file: run.file ?? null, digits: run.digits,
                componentTexts: run.componentTexts, outputBytes: run.outputBytes};
    if (run.reader !== null) {
        post(run.id, REPLY.held, {lines: run.index.total, bytes: run.file.size, name: run.file.name});
    }
    const tableRows = Math.min(run.values, TABLE_ROWS);
    const head = headOf(run.head, tableRows);
    const shownValues = Math.min(run.values, SHOWN_VALUES);
    post(run.id, REPLY.done, {
        values: run.values,
        error: errorText(runner),
        status: runner.exports.freqresp_status(),
        rows: rowsOf(run.record, head, run.coefficients),
        shown: shownValues === run.values && run.chunks !== null ? run.chunks.join("") : headOf(head, shownValues),
        shownValues,
        extent: extentOf(run.record, gains),
        failure: failureOf(run),
        outputBytes: run.outputBytes,
        outputHeld: run.chunks !== null,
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
    const at = run.reader === null ? run.at : textAt(program.runner);
    const failed = inputText(program.runner, at, place.start, place.end);
    return {start: place.start, end: place.start + failed.length, line: place.line, column: place.column};
}

// Lines of the latest run's text, for a view of it.
export function linesOf(from, count) {
    if (file !== null) {
        return fileIndex === null || fileIndex.total === 0
            ? {from: 0, lines: [], total: 0, width: VIEW_LINE}
            : fileLinesWindow(file, fileIndex, from, count, VIEW_LINE);
    }
    return linesWindow(text, textIndex(), from, count, VIEW_LINE);
}

// The whole result of run `of` as a Blob, or null when it is no longer the
// last that ended or is too big to hold. A file's CSV is made from the file
// again, as its frequencies' texts are not kept.
export async function exportOf(of, format) {
    if (finished === null || finished.id !== of || finished.chunks === null) {
        return null;
    }
    if (format === "csv" && finished.file !== null) {
        const run = finished;
        return exclusive(async () => {
            const parts = [];
            for await (const part of outputParts(await exporterWith(run.componentTexts), run, format)) {
                parts.push(part);
            }
            return new Blob(parts, {type: "text/csv"});
        });
    }
    if (format === "csv") {
        return new Blob(csvParts(allTexts(finished.record, finished.text), finished.chunks, program.lines,
                                 dbAndPhase(finished.coefficients)),
                        {type: "text/csv"});
    }
    return new Blob(finished.chunks, {type: "text/plain"});
}

// The whole result of run `of`, too big to hold, written out again from its
// file into a file the user chose (a FileSystemFileHandle): the bytes
// written, or null when it is no longer the last run that ended.
export async function streamOf(of, format, handle) {
    const run = finished;
    if (run === null || run.id !== of || run.file === null) {
        return null;
    }
    return exclusive(async () => {
        const exporter = await exporterWith(run.componentTexts);
        const writable = await handle.createWritable();
        return writeParts(outputParts(exporter, run, format), writable);
    });
}

// The exporter runs one output at a time: a task waits for those before it.
let exporting = Promise.resolve();

function exclusive(task) {
    const done = exporting.then(task);
    exporting = done.catch(() => {});
    return done;
}

// The run's output (or CSV) again, a step's part at a time.
async function* outputParts(instance, run, format) {
    const reader = pieceReader(run.file);
    const extra = dbAndPhase(run.coefficients);
    startPieces(instance, run.digits);
    if (format === "csv") {
        yield CSV_HEADER_DB_PHASE;
    }
    for (;;) {
        const answer = stepPieces(instance);
        const values = takeValues(instance);
        const output = takeOutput(instance);
        if (format === "csv") {
            const texts = [];
            for (let i = 0; i < values.starts.length; i++) {
                texts.push(valueText(instance, values.starts[i], values.ends[i]));
            }
            yield csvParts(texts, [output], program.lines, extra).slice(1).join("");
        } else {
            yield output;
        }
        if (answer === STEP_PIECE) {
            addPiece(instance, await reader.next());
        } else if (answer !== STEP_MORE) {
            return;
        }
    }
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
