// The page's worker: holds the program's module and runs it, so that a long
// computation never holds up the page.
//
// Messages in:  {kind: "module", bytes}         the module's bytes, once
//               {kind: "run", id, text, digits}  a new run; any run before it ends
//               {kind: "cancel", id}             ends that run
// Messages out: {kind: "ready", curve}           the module is up; the gain curve
//               {kind: "failed", id, message}    the module could not be started (no
//                                                id), or could not go on with run id
//               {kind: "progress", id, output, values, consumed, size}
//               {kind: "done", id, output, values, error, status}
// output is the text of the lines made since the message before, so the
// concatenation of a run's outputs is the whole output.
"use strict";

// The values computed between two looks at the clock: at most 4096, the most
// the module's output buffer is sure to hold.
const STEP_VALUES = 4096;
// How long one slice of a run may hold the worker before it reports progress
// and looks at its messages (a cancel, a newer run).
const SLICE_MS = 40;

let exports_ = null;
let memory = null;
let current = null; // the run in progress: {id, size, values, chunks}
const latin1 = new TextDecoder("latin1");
const encoder = new TextEncoder();

// The module is a WASI reactor; the page gives it no files, no arguments and
// no environment. Every WASI function it imports gets a stand-in: the
// environment and argument lists are empty, writes are dropped (reported as
// written, so no loop waits on them), the clock and random bytes are the
// browser's, and everything else fails with ENOSYS.
function wasiImports(module) {
    const ENOSYS = 52;
    const view = () => new DataView(memory.buffer);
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
            crypto.getRandomValues(new Uint8Array(memory.buffer, buffer, size));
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

// Copies text into the module and starts a run over it; its size in bytes.
function start(text, digits) {
    const bytes = encoder.encode(text);
    const at = exports_.freqresp_input(bytes.length);
    if (at === 0 && bytes.length !== 0) {
        throw new Error("the module has no memory for " + bytes.length + " bytes of input");
    }
    new Uint8Array(memory.buffer, at, bytes.length).set(bytes);
    exports_.freqresp_start(bytes.length, digits);
    return bytes.length;
}

// The output lines made since the last take, as text (the module writes only
// ASCII).
function takeOutput() {
    const size = exports_.freqresp_output_size();
    if (size === 0) {
        return "";
    }
    const text = latin1.decode(new Uint8Array(memory.buffer, exports_.freqresp_output(), size));
    exports_.freqresp_take_output();
    return text;
}

function errorText() {
    const bytes = new Uint8Array(memory.buffer, exports_.freqresp_error());
    const end = bytes.indexOf(0);
    return latin1.decode(bytes.subarray(0, end < 0 ? 0 : end));
}

// The whole output for a short text, and the message.
function runWhole(text, digits) {
    start(text, digits);
    const chunks = [];
    while (exports_.freqresp_step(STEP_VALUES)) {
        chunks.push(takeOutput());
    }
    chunks.push(takeOutput());
    return {output: chunks.join(""), error: errorText()};
}

// Gain texts, as the program prints them, for frequency texts.
function gains(frequencies) {
    const {output, error} = runWhole(frequencies.join("\n"), 3);
    const lines = output.split("\n");
    if (error !== "" || lines.length !== 3 * frequencies.length + 1) {
        throw new Error("the curve's sweep failed: " + error);
    }
    return frequencies.map((f, i) => [f, lines[3 * i + 2]]);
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
    const ratio = Math.log10(stop / start);
    const sweep = [];
    for (let i = 0; i < points; i++) {
        sweep.push(formatG(start * 10 ** ((ratio * i) / (points - 1)), 6));
    }
    const rows = gains(sweep);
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
    return {rows, minimum: minimum || [String(middle), gain]};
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
        more = exports_.freqresp_step(STEP_VALUES);
        run.chunks.push(takeOutput());
    } while (more && performance.now() < deadline);
    const output = run.chunks.join("");
    run.chunks = [];
    run.values += countLines(output) / 3;
    if (more) {
        self.postMessage({
            kind: "progress",
            id: run.id,
            output,
            values: run.values,
            consumed: exports_.freqresp_consumed(),
            size: run.size,
        });
        next.postMessage(null);
    } else {
        current = null;
        self.postMessage({
            kind: "done",
            id: run.id,
            output,
            values: run.values,
            error: errorText(),
            status: exports_.freqresp_status(),
        });
    }
}

function countLines(text) {
    let count = 0;
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) {
        count++;
    }
    return count;
}

// A zero-delay continuation that lets queued messages in first (a timer
// would be clamped to several milliseconds when nested).
const channel = new MessageChannel();
const next = channel.port2;
channel.port1.onmessage = slice;

self.onmessage = async (event) => {
    const message = event.data;
    try {
        if (message.kind === "module") {
            const module = await WebAssembly.compile(message.bytes);
            const instance = await WebAssembly.instantiate(module, wasiImports(module));
            exports_ = instance.exports;
            memory = exports_.memory;
            if (exports_._initialize) {
                exports_._initialize();
            }
            self.postMessage({kind: "ready", curve: curve(0.01, 100, 400)});
        } else if (message.kind === "run") {
            current = null;
            try {
                const size = start(message.text, message.digits);
                current = {id: message.id, size, values: 0, chunks: []};
            } catch (error) {
                self.postMessage({kind: "failed", id: message.id, message: describe(error)});
                return;
            }
            slice();
        } else if (message.kind === "cancel") {
            if (current !== null && current.id === message.id) {
                current = null;
            }
        }
    } catch (error) {
        current = null;
        self.postMessage({kind: "failed", id: null, message: describe(error)});
    }
};
