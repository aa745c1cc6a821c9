// The program's module in the worker: three instances, each with its own
// memory. The runner runs the texts in slices (runs.js); the probe answers
// the curve's and the read-out's short questions at any time, also between
// two slices of a run; the design keeps the design's circuit, for its curve
// beside another circuit's.
import {coefficientsFromList} from "../page/phase.js";
import {instantiate} from "./wasi.js";

// freqresp_step's answers: more of the text may hold values, or the run is
// over. Any other answer is a failure of the page's run, not the console's.
export const STEP_MORE = 1;
export const STEP_DONE = 0;
// A run over a text in pieces wants its next piece.
export const STEP_PIECE = 3;

export const program = {
    runner: null, // {exports, memory}
    probe: null,
    design: null, // always the design's circuit, for its faint curve beside others
    exporter: null, // made when an output too big to hold is written out
    module: null,
    componentTexts: null, // the circuit's fields as last set, null for the design's
    stepValues: 0, // values computed between two looks at the clock
    lines: 0, // lines per value
};

const latin1 = new TextDecoder("latin1");
const utf8 = new TextDecoder();
const encoder = new TextEncoder();

export async function load(bytes) {
    const module = await WebAssembly.compile(bytes);
    program.runner = await instantiate(module);
    program.probe = await instantiate(module);
    program.design = await instantiate(module);
    program.module = module;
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
    return {size: bytes.length, at};
}

// One step of a run: true while more of the text may hold values.
export function step(instance) {
    const answer = instance.exports.freqresp_step(program.stepValues);
    if (answer !== STEP_MORE && answer !== STEP_DONE) {
        throw new Error("the program has no memory for more of this text's output");
    }
    return answer === STEP_MORE;
}

// A run over a text in pieces (file_pieces.js), its first step asking for
// the first piece.
export function startPieces(instance, digits) {
    instance.exports.freqresp_start_pieces(digits);
}

// The run's next piece, {bytes, last}, into the instance.
export function addPiece(instance, piece) {
    const e = instance.exports;
    const at = e.freqresp_next_piece(piece.bytes.length);
    if (at === 0) {
        throw new Error("the module has no memory for a piece of " + piece.bytes.length + " bytes");
    }
    new Uint8Array(instance.memory.buffer, at, piece.bytes.length).set(piece.bytes);
    e.freqresp_add_piece(piece.bytes.length, piece.last ? 1 : 0);
}

// One step of a run over a text in pieces: STEP_MORE, STEP_DONE or
// STEP_PIECE.
export function stepPieces(instance) {
    const answer = instance.exports.freqresp_step(program.stepValues);
    if (answer !== STEP_MORE && answer !== STEP_DONE && answer !== STEP_PIECE) {
        throw new Error("the program has no memory for more of this text's output");
    }
    return answer;
}

// Where byte 0 of the run's text would stand in the instance's memory: the
// values' and the failed text's offsets, added to it, address the bytes
// held (for a text in pieces, only those of the pieces not yet passed).
export function textAt(instance) {
    return instance.exports.freqresp_piece() - instance.exports.freqresp_piece_offset();
}

// The texts of values, from the bytes held (ASCII: numbers).
export function valueText(instance, start, end) {
    return latin1.decode(new Uint8Array(instance.memory.buffer, textAt(instance) + start, end - start));
}

// The instance that writes an output too big to hold out again, with the
// circuit given.
export async function exporterWith(componentTexts) {
    if (program.exporter === null) {
        program.exporter = await instantiate(program.module);
    }
    if (componentTexts === null) {
        program.exporter.exports.freqresp_design_components();
    } else if (setIn(program.exporter, componentTexts) !== 0) {
        throw new Error("the circuit's values of that run are refused");
    }
    return program.exporter;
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

// Where the texts of the values made since the last take stand in the
// run's text (byte offsets), and the doubles they were read as: copies.
export function takeValues(instance) {
    const e = instance.exports;
    const count = e.freqresp_value_count();
    const buffer = instance.memory.buffer;
    const values = {
        starts: new Uint32Array(buffer, e.freqresp_value_starts(), count).slice(),
        ends: new Uint32Array(buffer, e.freqresp_value_ends(), count).slice(),
        numbers: new Float64Array(buffer, e.freqresp_value_numbers(), count).slice(),
    };
    e.freqresp_take_values();
    return values;
}

// Where the failed text of the run stands: byte offsets, its line and its
// column, and its kind (FAILED_*), or null when the run did not fail on a text.
export const FAILED_TEXT = 1;
export const FAILED_RANGE = 2;

export function failurePlace(instance) {
    const e = instance.exports;
    const kind = e.freqresp_failure_kind();
    if (kind !== FAILED_TEXT && kind !== FAILED_RANGE) {
        return null;
    }
    return {kind, start: e.freqresp_failure_start(), end: e.freqresp_failure_end(),
            line: e.freqresp_failure_line(), column: e.freqresp_failure_column()};
}

// The bytes of the run's text from start to end, as characters.
export function inputText(instance, at, start, end) {
    return utf8.decode(new Uint8Array(instance.memory.buffer, at + start, end - start));
}

export function errorText(instance) {
    const bytes = new Uint8Array(instance.memory.buffer, instance.exports.freqresp_error());
    const end = bytes.indexOf(0);
    return latin1.decode(bytes.subarray(0, end < 0 ? 0 : end));
}

// The probe's (or another instance's) whole output for a short text, and
// the message.
export function runWhole(text, digits, probe = program.probe) {
    start(probe, text, digits);
    const chunks = [];
    while (step(probe)) {
        chunks.push(takeOutput(probe));
    }
    chunks.push(takeOutput(probe));
    return {output: chunks.join(""), error: errorText(probe)};
}

// Gain texts, as the program prints them, for frequency texts: for the
// circuit of the fields (the probe's) or another instance's.
export function gains(frequencies, instance = program.probe) {
    const {output, error} = runWhole(frequencies.join("\n"), 3, instance);
    const lines = output.split("\n");
    const per = program.lines;
    if (error !== "" || lines.length !== per * frequencies.length + 1) {
        throw new Error("the curve's sweep failed: " + error);
    }
    return frequencies.map((f, i) => [f, lines[per * (i + 1) - 1]]); // the gain is a value's last line
}

// A field's text as the program reads it: {value} for exactly one number,
// else {value: null, kind} (FAILED_RANGE for a number out of range).
export function readOne(text) {
    const probe = program.probe;
    start(probe, text, 3);
    let count = 0;
    let value = null;
    let more = true;
    while (more) {
        more = step(probe);
        takeOutput(probe);
        const values = takeValues(probe);
        count += values.numbers.length;
        value = values.numbers.length > 0 ? values.numbers[0] : value;
    }
    const failure = failurePlace(probe);
    return count === 1 && failure === null ? {value} : {value: null, kind: failure === null ? FAILED_TEXT : failure.kind};
}

// The program's gain for one frequency's text, or null when the text is not
// read as exactly one number.
export function gainOf(frequency) {
    const {output, error} = runWhole(frequency, 3);
    const lines = output.split("\n");
    return error === "" && lines.length === program.lines + 1 ? lines[program.lines - 1] : null;
}

// The circuit's four values from the fields' texts (R1 and R2 in ohm, L in
// henry, C in nF), read by the program's reader, set in both instances for
// the runs after it, or refused: each field's status (COMPONENT_*), the
// values in use (C in farad) and whether they are the design's.
export const COMPONENT_OK = 0;

function setIn(instance, texts) {
    const e = instance.exports;
    const sizes = texts.map((text, field) => {
        const bytes = encoder.encode(text);
        const at = e.freqresp_component_input(field, bytes.length);
        if (at === 0) {
            throw new Error("the module has no memory for a component's text");
        }
        new Uint8Array(instance.memory.buffer, at, bytes.length).set(bytes);
        return bytes.length;
    });
    return e.freqresp_set_components(...sizes);
}

export function setComponents(texts) {
    const refused = setIn(program.runner, texts);
    if (refused === 0) {
        setIn(program.probe, texts);
        program.componentTexts = [...texts];
    }
    const e = program.runner.exports;
    return {
        refused,
        status: texts.map((_, field) => e.freqresp_component_status(field)),
        values: [...new Float64Array(program.runner.memory.buffer, e.freqresp_components(), 4)],
        design: e.freqresp_components_are_design() === 1,
        coefficients: coefficientsOf(program.runner),
    };
}

// The coefficients of the instance's circuit for the next run, as the phase
// takes them.
export function coefficientsOf(instance) {
    const e = instance.exports;
    return coefficientsFromList([...new Float64Array(instance.memory.buffer, e.freqresp_coefficients(), 5)]);
}
