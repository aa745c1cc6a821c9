// The page's worker: holds the program's module, the text and the output of
// the last run, and runs the module in slices, so that no text or output of
// any size has to pass through the page's own thread.
//
// Messages in:
//   {kind: "module", bytes}                 the module's bytes, once
//   {kind: "run", id, text, digits, held}   a new run; any run before it ends. text
//                                           null: the text of the run before. held:
//                                           the text is kept here, out of the page's
//                                           view, and its line ends are made LF as
//                                           a text area makes them
//   {kind: "cancel", id}                    ends that run
//   {kind: "lines", from, count}            lines of the text, for a view of it
//   {kind: "export", request, id, format}   the whole result of run id: "txt" (the
//                                           output) or "csv" (with the frequencies)
//   {kind: "sweep", request, from, to, points, scale, shownLines, shownCharacters}
//                                           the text of a sweep (scale "log" or
//                                           "linear"), one frequency a line; held
//                                           here when it has more lines or
//                                           characters than the page shows
//   {kind: "gain", request, text}           the gain the program prints for a
//                                           frequency's text
//   {kind: "curve", request, from, to}      the curve over from..to kHz
// Messages out:
//   {kind: "ready", curve}                  the module is up; the gain curve over
//                                           the default range, with its minimum
//   {kind: "failed", id, message}           the module could not be started (no
//                                           id), or could not go on with run id
//   {kind: "text", id, lines, bytes}        the size of a held text, before its run
//   {kind: "progress", id, values, consumed, size}
//   {kind: "done", id, values, error, status, rows, shown, shownValues, extent, failure}
//                                           rows: the first TABLE_ROWS values as
//                                           [frequency as shown, |N|², |D|², gain,
//                                           frequency as a number]; shown: the
//                                           output of the first shownValues
//                                           values (at most SHOWN_VALUES);
//                                           extent: of all the values, see
//                                           extentOf; failure: where the failed
//                                           text stands, see failureOf, or null
//   {kind: "lines", from, lines, total, width}
//                                           lines from..from+lines.length of total,
//                                           each cut at width characters
//   {kind: "export", request, blob}         null when run id is no longer the last
//   {kind: "sweep", request, text, lines, bytes}
//                                           the sweep's text; null when it is too
//                                           long to show, and then held here as
//                                           the text of the next run (text null)
//   {kind: "gain", request, text, gain}     gain null when the text is not read
//                                           as one number
//   {kind: "curve", request, rows}          rows: [frequency, gain] texts
"use strict";

// From the module once it is up: the values computed between two looks at
// the clock (the most its output buffer is sure to hold), and the lines each
// value makes.
let STEP_VALUES = 0;
let LINES = 0;
// How long one slice of a run may hold the worker before it reports progress
// and looks at its messages (a cancel, a newer run).
const SLICE_MS = 40;
// What of a result reaches the page: the rows of its table and curve, and the
// values whose lines it shows as text (a text block lays out every line).
const TABLE_ROWS = 3000;
const SHOWN_VALUES = 1000;
// A frequency's text in the table: at most this many bytes, then "...", as
// the messages cut a failed text.
const CELL_BYTES = 40;
// A line of the text's view: at most this many characters, then "...".
const VIEW_LINE = 200;
// The curve's default range in kHz and its points, log-spaced.
const CURVE_FROM = 0.01;
const CURVE_TO = 100;
const CURVE_POINTS = 400;
// The frequencies a log axis can draw, with room either side; others (0,
// and the largest and smallest doubles) are listed, the first OFF_LISTED.
const DRAWN_FROM = 1e-300;
const DRAWN_TO = 1e308;
const OFF_LISTED = 10;
// Room either side of the values drawn, in decades, before the axis's ends
// are rounded out.
const ROOM = 0.1;

// Two instances of the module, each with its own memory: the runner runs
// the texts in slices, the probe answers the curve's and the read-out's
// short questions at any time, also between two slices of a run.
let runner = null; // {exports, memory}
let probe = null;
let text = ""; // the text of the latest run
let lineIndex = null; // {starts, total} of the text's lines, made on demand
let current = null; // the run in progress: {id, text, size, values, chunks, head}
let finished = null; // the last run that ended: {id, text, chunks, values}
const latin1 = new TextDecoder("latin1");
const encoder = new TextEncoder();

// The module is a WASI reactor; the page gives it no files, no arguments and
// no environment. Every WASI function it imports gets a stand-in: the
// environment and argument lists are empty, writes are dropped (reported as
// written, so no loop waits on them), the clock and random bytes are the
// browser's, and everything else fails with ENOSYS.
async function instantiate(module) {
    const made = {exports: null, memory: null};
    const instance = await WebAssembly.instantiate(module, wasiImports(module, made));
    made.exports = instance.exports;
    made.memory = instance.exports.memory;
    if (made.exports._initialize) {
        made.exports._initialize();
    }
    return made;
}

function wasiImports(module, made) {
    const ENOSYS = 52;
    const memory = () => made.memory;
    const view = () => new DataView(memory().buffer);
    const known = {
        args_sizes_get(count, size) {
            view().setUint32(count, 0, true);
            view().setUint32(size, 0, true);
            return 0;
        },
        args_get() {
            return 0;
        },
        environ_sizes_get(count, size) {
            view().setUint32(count, 0, true);
            view().setUint32(size, 0, true);
            return 0;
        },
        environ_get() {
            return 0;
        },
        fd_write(fd, iovs, count, written) {
            let total = 0;
            for (let i = 0; i < count; i++) {
                total += view().getUint32(iovs + 8 * i + 4, true);
            }
            view().setUint32(written, total, true);
            return 0;
        },
        clock_time_get(id, precision, time) {
            const ns = BigInt(Math.round((performance.timeOrigin + performance.now()) * 1e6));
            view().setBigUint64(time, ns, true);
            return 0;
        },
        random_get(buffer, size) {
            crypto.getRandomValues(new Uint8Array(memory().buffer, buffer, size));
            return 0;
        },
        proc_exit(code) {
            throw new Error("the module exited with status " + code);
        },
    };
    const imports = {};
    for (const entry of WebAssembly.Module.imports(module)) {
        if (entry.kind !== "function") {
            continue;
        }
        imports[entry.module] = imports[entry.module] || {};
        imports[entry.module][entry.name] = known[entry.name] || (() => ENOSYS);
    }
    return imports;
}

// Copies a text into an instance and starts a run over it; its size in bytes.
function start(instance, text, digits) {
    const bytes = encoder.encode(text);
    const at = instance.exports.freqresp_input(bytes.length);
    if (at === 0 && bytes.length !== 0) {
        throw new Error("the module has no memory for " + bytes.length + " bytes of input");
    }
    new Uint8Array(instance.memory.buffer, at, bytes.length).set(bytes);
    instance.exports.freqresp_start(bytes.length, digits);
    return bytes.length;
}

// The output lines made since the last take, as text (the module writes only
// ASCII).
function takeOutput(instance) {
    const size = instance.exports.freqresp_output_size();
    if (size === 0) {
        return "";
    }
    const text = latin1.decode(new Uint8Array(instance.memory.buffer, instance.exports.freqresp_output(), size));
    instance.exports.freqresp_take_output();
    return text;
}

function errorText(instance) {
    const bytes = new Uint8Array(instance.memory.buffer, instance.exports.freqresp_error());
    const end = bytes.indexOf(0);
    return latin1.decode(bytes.subarray(0, end < 0 ? 0 : end));
}

// The probe's whole output for a short text, and the message.
function runWhole(text, digits) {
    start(probe, text, digits);
    const chunks = [];
    let more;
    while ((more = probe.exports.freqresp_step(STEP_VALUES)) === 1) {
        chunks.push(takeOutput(probe));
    }
    if (more === 2) { // FREQRESP_STEP_NO_MEMORY (page_module.h)
        throw new Error("the module has no memory for the output");
    }
    chunks.push(takeOutput(probe));
    return {output: chunks.join(""), error: errorText(probe)};
}

// Gain texts, as the program prints them, for frequency texts.
function gains(frequencies) {
    const {output, error} = runWhole(frequencies.join("\n"), 3);
    const lines = output.split("\n");
    if (error !== "" || lines.length !== LINES * frequencies.length + 1) {
        throw new Error("the curve's sweep failed: " + error);
    }
    return frequencies.map((f, i) => [f, lines[LINES * (i + 1) - 1]]); // the gain is a value's last line
}

// C's %.*g for a positive finite x.
function formatG(x, digits) {
    const exponent = Number(x.toExponential(digits - 1).split("e")[1]);
    if (exponent < -4 || exponent >= digits) {
        const [mantissa, power] = x.toExponential(digits - 1).split("e");
        const sign = power[0] === "-" ? "-" : "+";
        const magnitude = power.replace(/^[+-]/, "").padStart(2, "0");
        return stripZeros(mantissa) + "e" + sign + magnitude;
    }
    return stripZeros(x.toFixed(digits - 1 - exponent));
}

function stripZeros(text) {
    return text.includes(".") ? text.replace(/\.?0+$/, "") : text;
}

function lowestRows(rows) {
    const values = rows.map(([, gain]) => Number(gain));
    const least = Math.min(...values);
    return values.flatMap((v, k) => (v === least ? [k] : []));
}

// The curve from start to stop kHz at points log-spaced frequencies, and the
// lowest gain the program prints near the lowest sampled point with a
// frequency where it prints it. Each of five sweeps spans the lowest points of
// the one before and their neighbours; near the minimum the printed gain stays
// the same over a run of frequencies, and the middle of the last run is taken,
// written with as few digits as keep it near the middle.
function curve(start, stop, points) {
    const rows = curveRows(start, stop, points);
    const lowest = lowestRows(rows);
    let low = Number(rows[Math.max(lowest[0] - 1, 0)][0]);
    let high = Number(rows[Math.min(lowest[lowest.length - 1] + 1, rows.length - 1)][0]);
    let gain = "";
    let runLow = 0;
    let runHigh = 0;
    for (let round = 0; round < 5; round++) {
        const texts = [String(low)];
        for (let k = 1; k < 40; k++) {
            texts.push(String(low + ((high - low) * k) / 40));
        }
        texts.push(String(high));
        const sampled = gains(texts);
        const run = lowestRows(sampled);
        const first = run[0];
        const last = run[run.length - 1];
        gain = sampled[first][1];
        runLow = Number(sampled[first][0]);
        runHigh = Number(sampled[last][0]);
        low = Number(sampled[Math.max(first - 1, 0)][0]);
        high = Number(sampled[Math.min(last + 1, sampled.length - 1)][0]);
    }
    let minimum = null;
    for (const [text] of [rows[0], rows[rows.length - 1]]) {
        if (Number(text) === runLow || Number(text) === runHigh) {
            minimum = [text, gain];
        }
    }
    const middle = (runLow + runHigh) / 2;
    for (let digits = 3; digits < 18 && minimum === null; digits++) {
        const text = formatG(middle, digits);
        const near = Math.abs(Number(text) - middle) <= (runHigh - runLow) / 4;
        if (near && start <= Number(text) && Number(text) <= stop && gains([text])[0][1] === gain) {
            minimum = [text, gain];
        }
    }
    return {from: start, to: stop, rows, minimum: minimum || [String(middle), gain]};
}

// The gain at points log-spaced frequencies from start to stop kHz, each
// written with six digits.
function curveRows(start, stop, points) {
    const low = Math.log10(start);
    const span = Math.log10(stop) - low;
    const sweep = [];
    for (let i = 0; i < points; i++) {
        sweep.push(formatG(Math.min(stop, Math.max(start, 10 ** (low + (span * i) / (points - 1)))), 6));
    }
    return gains(sweep);
}

// The frequencies of a sweep from..to kHz (from < to, both finite; from > 0
// for a log one), one a line. Each is written as the shortest text that
// reads back as the double computed for it, so the program computes exactly
// that frequency; the ends are from and to themselves. A linear step is
// taken from the two ends' own weights, so a span wider than the largest
// double still gives finite values.
function sweepText(from, to, points, scale) {
    const texts = new Array(points);
    const last = points - 1;
    const low = Math.log10(from);
    const span = Math.log10(to) - low;
    for (let i = 0; i < points; i++) {
        let value;
        if (i === 0) {
            value = from;
        } else if (i === last) {
            value = to;
        } else if (scale === "log") {
            value = 10 ** (low + (span * i) / last);
        } else {
            value = from * ((last - i) / last) + to * (i / last);
        }
        texts[i] = String(Math.min(to, Math.max(from, value)));
    }
    return texts.join("\n") + "\n";
}

function sweepOf(message) {
    const made = sweepText(message.from, message.to, message.points, message.scale);
    if (message.points <= message.shownLines && made.length <= message.shownCharacters) {
        return {kind: "sweep", request: message.request, text: made};
    }
    current = null;
    text = made;
    lineIndex = null;
    return {kind: "sweep", request: message.request, text: null, lines: message.points, bytes: made.length};
}

// The program's gain for one frequency's text, or null when the text is not
// read as exactly one number.
function gainOf(frequency) {
    const {output, error} = runWhole(frequency, 3);
    const lines = output.split("\n");
    return error === "" && lines.length === LINES + 1 ? lines[LINES - 1] : null;
}

// A number as the program reads it, from where the last one ended (a fresh
// reader for each pass over a text): white space (TAB, LF, VT, FF, CR, SPACE)
// skipped, then a sign, digits with at most one point, and an exponent after a
// mantissa digit; the number's text is the first group.
const NUMBER = /[\t\n\v\f\r ]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)/y;
function numberReader() {
    return new RegExp(NUMBER);
}

// The text of each of the first count numbers of a text. Only numbers the
// program has read are asked for, so each one matches.
function frequencyTexts(source, count) {
    const number = numberReader();
    const texts = [];
    while (texts.length < count) {
        const match = number.exec(source);
        if (match === null) {
            break;
        }
        texts.push(match[1]);
    }
    return texts;
}

// A number's text is ASCII: its bytes are its characters.
function cut(token) {
    return token.length > CELL_BYTES ? token.slice(0, CELL_BYTES) + "..." : token;
}

// The first lines of an output, as many as the values asked for, and where
// they end.
function headOf(output, values) {
    let at = 0;
    for (let i = 0; i < LINES * values && at >= 0; i++) {
        at = output.indexOf("\n", at) + 1 || -1;
    }
    return at < 0 ? output : output.slice(0, at);
}

// The rows the page shows for a run's first values.
function rowsOf(source, head, values) {
    const tokens = frequencyTexts(source, values);
    const lines = head.split("\n");
    return tokens.map((token, i) => [cut(token), ...lines.slice(LINES * i, LINES * (i + 1)), Number(token)]);
}

// The nearest of 1, 2 and 5 times a power of ten at or below a positive x,
// and at or above it.
function roundDown(x) {
    const n = Math.floor(Math.log10(x));
    for (const m of [5, 2, 1]) {
        if (Number(m + "e" + n) <= x) {
            return Number(m + "e" + n);
        }
    }
    return Number("5e" + (n - 1));
}

function roundUp(x) {
    const n = Math.floor(Math.log10(x));
    for (const m of [1, 2, 5]) {
        if (Number(m + "e" + n) >= x) {
            return Number(m + "e" + n);
        }
    }
    return Number("1e" + (n + 1));
}

// Where the values of a run lie: a log axis from..to kHz, its ends 1, 2 or
// 5 times a power of ten, that holds every value it can draw with some room
// either side (null when there are none), the first OFF_LISTED of the others with their gains, and
// how many others there are. Also where the last number read ends, for
// failureOf.
function extentOf(source, values) {
    const number = numberReader(); // as frequencyTexts reads them
    let low = Infinity;
    let high = 0;
    const off = [];
    let offCount = 0;
    for (let i = 0; i < values; i++) {
        const token = number.exec(source)[1];
        const f = Math.abs(Number(token));
        if (f >= DRAWN_FROM && f <= DRAWN_TO) {
            low = Math.min(low, f);
            high = Math.max(high, f);
        } else if (offCount++ < OFF_LISTED) {
            off.push(token);
        }
    }
    const listed = off.length === 0 ? [] : gains(off).map(([, gain], k) => [cut(off[k]), gain]);
    const axis = high === 0 ? {from: null, to: null} : {
        from: Math.max(DRAWN_FROM, roundDown(low / 10 ** ROOM)),
        to: Math.min(DRAWN_TO, roundUp(high * 10 ** ROOM)),
    };
    return {...axis, off: listed, offCount, end: number.lastIndex};
}

// Where the failed text of a run stands in its text: it starts after the last
// number read and the white space after it, and runs to the next white space.
// start and end index the text (as a text area's selection does); line and
// column count from 1, the column in characters, the line as the program
// counts it (the text's line ends are LF, as a text area makes them).
function failureOf(source, after) {
    let start = after;
    while (start < source.length && "\t\n\v\f\r ".includes(source[start])) {
        start++;
    }
    let end = start;
    while (end < source.length && !"\t\n\v\f\r ".includes(source[end])) {
        end++;
    }
    const lineStart = source.lastIndexOf("\n", start - 1) + 1;
    let line = 1;
    for (let at = source.indexOf("\n"); at >= 0 && at < start; at = source.indexOf("\n", at + 1)) {
        line++;
    }
    return {start, end, line, column: [...source.slice(lineStart, start)].length + 1};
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
        self.postMessage({kind: "failed", id: run.id, message: describe(error)});
    }
}

function describe(error) {
    return String(error && error.message ? error.message : error);
}

function runSlice(run) {
    const deadline = performance.now() + SLICE_MS;
    let more;
    do {
        more = runner.exports.freqresp_step(STEP_VALUES);
        if (more === 2) { // FREQRESP_STEP_NO_MEMORY (page_module.h)
            throw new Error("the module has no memory for the output");
        }
        const output = takeOutput(runner);
        if (output !== "") {
            run.chunks.push(output);
            if (run.values < TABLE_ROWS) {
                run.head += output;
            }
            run.values += countLines(output) / LINES;
        }
    } while (more && performance.now() < deadline);
    if (more) {
        self.postMessage({
            kind: "progress",
            id: run.id,
            values: run.values,
            consumed: runner.exports.freqresp_consumed(),
            size: run.size,
        });
        next.postMessage(null);
        return;
    }
    current = null;
    finished = {id: run.id, text: run.text, chunks: run.chunks, values: run.values};
    const tableRows = Math.min(run.values, TABLE_ROWS);
    const head = headOf(run.head, tableRows);
    const shownValues = Math.min(run.values, SHOWN_VALUES);
    const error = errorText(runner);
    const extent = extentOf(run.text, run.values);
    self.postMessage({
        kind: "done",
        id: run.id,
        values: run.values,
        error,
        status: runner.exports.freqresp_status(),
        rows: rowsOf(run.text, head, tableRows),
        shown: shownValues === run.values ? run.chunks.join("") : headOf(head, shownValues),
        shownValues,
        extent,
        failure: error.startsWith("freqresp: line ") ? failureOf(run.text, extent.end) : null,
    });
}

function countLines(output) {
    let count = 0;
    for (let at = output.indexOf("\n"); at >= 0; at = output.indexOf("\n", at + 1)) {
        count++;
    }
    return count;
}

// The text's lines: where every LINE_STEP-th line starts, and how many there
// are (its line feeds, and one more for a last line with no line feed after
// it), found in one pass the first time they are asked for.
const LINE_STEP = 1024;
function textLines() {
    if (lineIndex === null) {
        const starts = [0];
        let feeds = 0;
        for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) {
            if (++feeds % LINE_STEP === 0) {
                starts.push(at + 1);
            }
        }
        const total = feeds + (text.length > 0 && !text.endsWith("\n") ? 1 : 0);
        lineIndex = {starts, total};
    }
    return lineIndex;
}

// Lines from..from+count of the text, each cut at VIEW_LINE characters.
function lines(from, count) {
    const {starts, total} = textLines();
    from = Math.max(0, Math.min(from, total - 1));
    let at = starts[Math.floor(from / LINE_STEP)];
    for (let skip = from % LINE_STEP; skip > 0; skip--) {
        at = text.indexOf("\n", at) + 1;
    }
    const shown = [];
    while (shown.length < count && at < text.length) {
        const end = text.indexOf("\n", at);
        const line = text.slice(at, end < 0 ? text.length : end);
        shown.push(line.length > VIEW_LINE ? line.slice(0, VIEW_LINE) + "..." : line);
        at = end < 0 ? text.length : end + 1;
    }
    return {kind: "lines", from, lines: shown, total, width: VIEW_LINE};
}

// The CSV of a finished run: a header, then each value's frequency as read
// and its three lines.
function csvBlob(run) {
    const tokens = frequencyTexts(run.text, run.values);
    const parts = ["f_kHz,num_mag_sq,den_mag_sq,gain\n"];
    let i = 0;
    for (const chunk of run.chunks) {
        const fields = chunk.split("\n");
        const rows = [];
        for (let k = 0; k + LINES < fields.length; k += LINES) {
            rows.push(tokens[i++] + "," + fields.slice(k, k + LINES).join(",") + "\n");
        }
        parts.push(rows.join(""));
    }
    return new Blob(parts, {type: "text/csv"});
}

function exportOf(message) {
    if (finished === null || finished.id !== message.id) {
        return null;
    }
    if (message.format === "csv") {
        return csvBlob(finished);
    }
    return new Blob(finished.chunks, {type: "text/plain"});
}

// A zero-delay continuation that lets queued messages in first (a timer
// would be clamped to several milliseconds when nested).
const channel = new MessageChannel();
const next = channel.port2;
channel.port1.onmessage = slice;

function startRun(message) {
    current = null;
    if (message.text !== null) {
        text = message.held && message.text.includes("\r") ? message.text.replace(/\r\n?/g, "\n") : message.text;
        lineIndex = null;
    }
    try {
        const size = start(runner, text, message.digits);
        if (message.held && message.text !== null) {
            self.postMessage({kind: "text", id: message.id, lines: textLines().total, bytes: size});
        }
        current = {id: message.id, text, size, values: 0, chunks: [], head: ""};
    } catch (error) {
        self.postMessage({kind: "failed", id: message.id, message: describe(error)});
        return;
    }
    slice();
}

self.onmessage = async (event) => {
    const message = event.data;
    try {
        if (message.kind === "module") {
            const module = await WebAssembly.compile(message.bytes);
            runner = await instantiate(module);
            probe = await instantiate(module);
            STEP_VALUES = runner.exports.freqresp_step_values();
            LINES = runner.exports.freqresp_lines_per_value();
            self.postMessage({kind: "ready", lines: LINES, curve: curve(CURVE_FROM, CURVE_TO, CURVE_POINTS)});
        } else if (message.kind === "run") {
            startRun(message);
        } else if (message.kind === "cancel") {
            if (current !== null && current.id === message.id) {
                current = null;
            }
        } else if (message.kind === "lines") {
            self.postMessage(lines(message.from, message.count));
        } else if (message.kind === "export") {
            self.postMessage({kind: "export", request: message.request, blob: exportOf(message)});
        } else if (message.kind === "sweep") {
            self.postMessage(sweepOf(message));
        } else if (message.kind === "gain") {
            self.postMessage({kind: "gain", request: message.request, text: message.text,
                              gain: gainOf(message.text)});
        } else if (message.kind === "curve") {
            self.postMessage({kind: "curve", request: message.request,
                              rows: curveRows(message.from, message.to, CURVE_POINTS)});
        }
    } catch (error) {
        current = null;
        self.postMessage({kind: "failed", id: null, message: describe(error)});
    }
};
