// The program's module in the worker: two instances, each with its own
// memory. The runner runs the texts in slices (runs.js); the probe answers
// the curve's and the read-out's short questions at any time, also between
// two slices of a run.
import {instantiate} from "./wasi.js";

// freqresp_step's answers: more of the text may hold values, or the run is
// over. Any other answer is a failure of the page's run, not the console's.
export const STEP_MORE = 1;
export const STEP_DONE = 0;

export const program = {
    runner: null, // {exports, memory}
    probe: null,
    stepValues: 0, // values computed between two looks at the clock
    lines: 0, // lines per value
};

const latin1 = new TextDecoder("latin1");
const encoder = new TextEncoder();

export async function load(bytes) {
    const module = await WebAssembly.compile(bytes);
    program.runner = await instantiate(module);
    program.probe = await instantiate(module);
    program.stepValues = program.runner.exports.freqresp_step_values();
    program.lines = program.runner.exports.freqresp_lines_per_value();
}

// Copies a text into an instance and starts a run over it; its size in bytes.
export function start(instance, text, digits) {
    const bytes = encoder.encode(text);
    const at = instance.exports.freqresp_input(bytes.length);
    if (at === 0 && bytes.length !== 0) {
        throw new Error("the module has no memory for " + bytes.length + " bytes of input");
    }
    new Uint8Array(instance.memory.buffer, at, bytes.length).set(bytes);
    instance.exports.freqresp_start(bytes.length, digits);
    return bytes.length;
}

// One step of a run: true while more of the text may hold values.
export function step(instance) {
    const answer = instance.exports.freqresp_step(program.stepValues);
    if (answer !== STEP_MORE && answer !== STEP_DONE) {
        throw new Error("the program has no memory for more of this text's output");
    }
    return answer === STEP_MORE;
}

// The output lines made since the last take, as text (the module writes only
// ASCII).
export function takeOutput(instance) {
    const size = instance.exports.freqresp_output_size();
    if (size === 0) {
        return "";
    }
    const text = latin1.decode(new Uint8Array(instance.memory.buffer, instance.exports.freqresp_output(), size));
    instance.exports.freqresp_take_output();
    return text;
}

export function errorText(instance) {
    const bytes = new Uint8Array(instance.memory.buffer, instance.exports.freqresp_error());
    const end = bytes.indexOf(0);
    return latin1.decode(bytes.subarray(0, end < 0 ? 0 : end));
}

// The probe's whole output for a short text, and the message.
export function runWhole(text, digits) {
    const probe = program.probe;
    start(probe, text, digits);
    const chunks = [];
    while (step(probe)) {
        chunks.push(takeOutput(probe));
    }
    chunks.push(takeOutput(probe));
    return {output: chunks.join(""), error: errorText(probe)};
}

// Gain texts, as the program prints them, for frequency texts.
export function gains(frequencies) {
    const {output, error} = runWhole(frequencies.join("\n"), 3);
    const lines = output.split("\n");
    const per = program.lines;
    if (error !== "" || lines.length !== per * frequencies.length + 1) {
        throw new Error("the curve's sweep failed: " + error);
    }
    return frequencies.map((f, i) => [f, lines[per * (i + 1) - 1]]); // the gain is a value's last line
}

// The program's gain for one frequency's text, or null when the text is not
// read as exactly one number.
export function gainOf(frequency) {
    const {output, error} = runWhole(frequency, 3);
    const lines = output.split("\n");
    return error === "" && lines.length === program.lines + 1 ? lines[program.lines - 1] : null;
}
