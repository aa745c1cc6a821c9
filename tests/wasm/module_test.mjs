// The page module under Node.js against the console program: for the same
// text, the module's output must be the program's standard output byte for
// byte, its error the program's standard error, and its status the program's
// exit status, however the text is handed over and stepped through.
//
//   node module_test.mjs MODULE.wasm EXAMPLES_DIR REFERENCE_COMMAND...
//
// REFERENCE_COMMAND runs the console program (a native x87 build, or the
// WASI build through its launcher); it reads the text from a file as its
// standard input, so that it reads it in the same pieces as the module.
// FREQRESP_CIRCUIT, where set, is the command (words between spaces) of
// the console program for other component values (tests/circuit_program),
// the reference of the module's circuits other than the design's.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { generator } from './seeded_random.mjs';

const [modulePath, examplesDir, ...reference] = process.argv.slice(2);
if (!modulePath || !examplesDir || reference.length === 0) {
    console.error('usage: node module_test.mjs MODULE.wasm EXAMPLES_DIR REFERENCE_COMMAND...');
    process.exit(2);
}

let failures = 0;
function check(ok, what, detail = '') {
    if (ok) {
        console.log(`ok - ${what}`);
    } else {
        failures += 1;
        console.log(`not ok - ${what}${detail ? `\n  ${detail}` : ''}`);
    }
}

// The first difference of two byte strings, for a failure's report.
function firstDifference(got, want) {
    const n = Math.min(got.length, want.length);
    let i = 0;
    while (i < n && got[i] === want[i]) {
        i += 1;
    }
    const start = Math.max(0, got.lastIndexOf(10, i - 1) + 1);
    return `sizes ${got.length} and ${want.length}, first difference at byte ${i}: ` +
           `${JSON.stringify(got.subarray(start, i + 20).toString('latin1'))} against ` +
           `${JSON.stringify(want.subarray(start, i + 20).toString('latin1'))}`;
}

function checkBytes(got, want, what) {
    const same = Buffer.compare(got, want) === 0;
    check(same, what, same ? '' : firstDifference(got, want));
}

// ---- The module, with every import a function that must never be called:
// the page gives it nothing of a system.

const wasm = new WebAssembly.Module(fs.readFileSync(modulePath));
const calledImports = [];
const imports = {};
for (const { module, name, kind } of WebAssembly.Module.imports(wasm)) {
    if (kind === 'function') {
        (imports[module] ??= {})[name] = () => {
            calledImports.push(`${module}.${name}`);
            throw new Error(`the module called its import ${module}.${name}`);
        };
    }
}
const importNames = WebAssembly.Module.imports(wasm).map((i) => `${i.module}.${i.name}`);
console.log(`# imports: ${importNames.join(' ') || 'none'}`);
// Those a page can stub without a system: writes and exits the module never
// makes, and an empty environment.
const stubbable = new Set(['fd_write', 'fd_seek', 'fd_close', 'proc_exit', 'environ_get',
                           'environ_sizes_get']);
check(WebAssembly.Module.imports(wasm).every(
          (i) => i.kind === 'function' && i.module === 'wasi_snapshot_preview1' &&
                 stubbable.has(i.name)),
      'the module imports nothing but trivial stubs', importNames.join(' '));
const exported = new Set(WebAssembly.Module.exports(wasm).map((e) => e.name));
const interfaceNames = ['memory', '_initialize', 'freqresp_input', 'freqresp_start',
                        'freqresp_step', 'freqresp_output', 'freqresp_output_size',
                        'freqresp_take_output', 'freqresp_error', 'freqresp_consumed',
                        'freqresp_status', 'freqresp_step_values', 'freqresp_lines_per_value',
                        'freqresp_value_starts', 'freqresp_value_ends', 'freqresp_value_numbers',
                        'freqresp_value_count', 'freqresp_take_values', 'freqresp_failure_start',
                        'freqresp_failure_end', 'freqresp_failure_line', 'freqresp_failure_column',
                        'freqresp_failure_kind'];
check(interfaceNames.every((name) => exported.has(name)), 'the module exports its interface',
      interfaceNames.filter((name) => !exported.has(name)).join(' '));

// Each case starts on an instance of its own, so that its memory is as a
// page's first run finds it, not grown by the cases before.
// What freqresp_step returns (page_module.h).
const STEP_ENDED = 0;
const STEP_MORE = 1;
const STEP_NO_MEMORY = 2;

let m;
function freshInstance() {
    m = new WebAssembly.Instance(wasm, imports).exports;
    m._initialize();
}

function bytesAt(pointer, size) {
    return Buffer.from(new Uint8Array(m.memory.buffer, pointer, size));
}

function errorText() {
    const memory = new Uint8Array(m.memory.buffer);
    const start = m.freqresp_error();
    let end = start;
    while (memory[end] !== 0) {
        end += 1;
    }
    return Buffer.from(memory.subarray(start, end));
}

// The line feeds among the output's bytes from index from to index to.
function newLines(pointer, from, to) {
    return bytesAt(pointer + from, to - from).reduce((n, byte) => n + (byte === 10 ? 1 : 0), 0);
}

// One run over text, on a fresh instance unless again is set: steps gives
// each step's max_values, take whether the output is taken after that step
// (it is always taken at the end). exact says whether every step made the
// lines of exactly max_values values, or of no more at the end of the run.
function runModule(text, digits = 3, steps = () => 4096, take = () => true, again = false) {
    if (!again) {
        freshInstance();
    }
    const pointer = m.freqresp_input(text.length);
    if (pointer === 0) {
        throw new Error(`no memory for a text of ${text.length} bytes`);
    }
    new Uint8Array(m.memory.buffer, pointer, text.length).set(text);
    m.freqresp_start(text.length, digits);
    const pieces = [];
    let consumed = 0;
    let monotonic = true;
    let exact = true;
    for (let step = 0;; step += 1) {
        const values = steps(step);
        const before = m.freqresp_output_size();
        const more = m.freqresp_step(values);
        if (more === STEP_NO_MEMORY) {
            throw new Error('the module has no memory for the output');
        }
        const made = newLines(m.freqresp_output(), before, m.freqresp_output_size());
        exact &&= more ? made === 3 * values : made <= 3 * values;
        const now = Number(m.freqresp_consumed());
        monotonic &&= now >= consumed && now <= text.length;
        consumed = now;
        if (!more || take(step)) {
            pieces.push(bytesAt(m.freqresp_output(), m.freqresp_output_size()));
            m.freqresp_take_output();
        }
        if (!more) {
            break;
        }
    }
    return { out: Buffer.concat(pieces), err: errorText(), status: m.freqresp_status(),
             consumed, monotonic, exact };
}

// ---- The console program on the same text, read from a file.

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'freqresp-module-'));
function runConsole(text, env = {}) {
    const file = path.join(scratch, 'input');
    fs.writeFileSync(file, text);
    const fd = fs.openSync(file, 'r');
    const fullEnv = { ...process.env, ...env };
    if (!('PRINTF_EXPONENT_DIGITS' in env)) {
        delete fullEnv.PRINTF_EXPONENT_DIGITS;
    }
    const r = spawnSync(reference[0], reference.slice(1),
                        { stdio: [fd, 'pipe', 'pipe'], env: fullEnv,
                          maxBuffer: 1 << 30 });
    fs.closeSync(fd);
    if (r.error) {
        throw r.error;
    }
    return { out: r.stdout, err: r.stderr, status: r.status };
}

// ---- The texts: the example sweep, and random frequencies of every
// magnitude and written form, between every kind of white space.

const edges = ['0', '-0', '+0.000', '0e0', '1e-400', '4.9406564584124654e-324',
               '2.2250738585072014e-308', '1.7976931348623157e308', '-1.7976931348623157e+308',
               '0.9168', '.5', '5.', '000123', '1E-2'];

function randomNumber(rng) {
    const digits = (count) => Array.from({ length: count }, () => rng.below(10)).join('');
    switch (rng.below(7)) {
        case 0:
            return String(rng.uniform(0, 5));
        case 1:
            return (10 ** rng.uniform(-320, 308)).toExponential(rng.below(20));
        case 2:
            return digits(1 + rng.below(24));
        case 3:
            return (rng.random() < 0.5 ? '-' : '+') +
                   (10 ** rng.uniform(-6, 12)).toFixed(rng.below(8));
        case 4: {
            const mantissa = digits(1 + rng.below(59));
            const point = rng.below(mantissa.length + 1);
            return `${mantissa.slice(0, point)}.${mantissa.slice(point)}` +
                   `${rng.choice(['e', 'E'])}${rng.below(630) - 330}`;
        }
        case 5:
            return String(rng.choice([0.9168, 0.9384, 1.0, 1e-300, 1.7976931348623157e308]) *
                          rng.uniform(0.999, 1.001));
        default:
            return rng.choice(edges);
    }
}

const rng = generator(20261220);
const numbers = [];
while (numbers.length < 20000) {
    const text = randomNumber(rng);
    if (Number.isFinite(Number(text))) {
        numbers.push(text);
    }
}
const separators = [' ', '\n', '\t', '\r\n', '\r', '\v', '\f', '  \n\t'];
const randomText = Buffer.from(
    numbers.map((n) => n + rng.choice(separators)).join(''), 'latin1');
const sweep = fs.readFileSync(path.join(examplesDir, 'sweep.txt'));

// ---- Whole texts: the same bytes, however the run is stepped.

// The lines of 12,000 values in one step: far more than the output buffer
// first holds, so that it must grow as they come.
const ones = Buffer.from('1\n'.repeat(12000));
for (const [name, text] of [['the example sweep', sweep], ['20000 random values', randomText],
                            ['12000 ones', ones]]) {
    const want = runConsole(text);
    check(want.status === 0 && want.err.length === 0, `${name}: the console reads it all`);
    const stepping = [
        ['4096 values a step', () => 4096, () => true],
        ['one value a step', () => 1, () => true],
        ['steps of 1 to 6000 values, the output taken now and then',
         (() => { const r = generator(7); return () => 1 + r.below(6000); })(),
         (() => { const r = generator(8); return () => r.random() < 0.3; })()],
        ['the whole text in one step', () => 1e9, () => true],
        ['steps of 0 and 1 values in turn', (step) => step % 2, () => true],
    ];
    for (const [how, steps, take] of stepping) {
        const got = runModule(text, 3, steps, take);
        checkBytes(got.out, want.out, `${name}, ${how}: the console's output`);
        check(got.status === 0 && got.err.length === 0 && got.consumed === text.length &&
                  got.monotonic && got.exact,
              `${name}, ${how}: no error, status 0, all ${text.length} bytes consumed, ` +
                  'each step as many values as asked for',
              `status ${got.status}, error ${got.err}, consumed ${got.consumed}, ` +
                  `exact ${got.exact}`);
    }
    for (const digits of [2, 3]) {
        const env = digits === 2 ? { PRINTF_EXPONENT_DIGITS: '2' } : {};
        const wantDigits = digits === 2 ? runConsole(text, env) : want;
        checkBytes(runModule(text, digits).out, wantDigits.out,
                   `${name}: exponent_digits ${digits} as the console with ` +
                   (digits === 2 ? 'PRINTF_EXPONENT_DIGITS=2' : 'no setting'));
    }
    checkBytes(runModule(text, 7).out, want.out, `${name}: exponent_digits 7 gives 3 digits`);
}

// ---- One number per run: each number's lines are those it has in the
// whole text.
{
    const want = runConsole(randomText);
    const pieces = [];
    let clean = true;
    let first = true;
    for (const n of numbers) {
        const got = runModule(Buffer.from(n, 'latin1'), 3, () => 4096, () => true, !first);
        first = false;
        clean &&= got.status === 0 && got.err.length === 0;
        pieces.push(got.out);
    }
    checkBytes(Buffer.concat(pieces), want.out, '20000 random values, one run per number');
    check(clean, '20000 random values, one run per number: no error, status 0');
}

// ---- Failures: the console's message, the lines before it, its status.

const utf16le = (s) => Buffer.from(s, 'utf16le');
const utf16be = (s) => Buffer.from(s, 'utf16le').swap16();
const pad = (count, text) => Buffer.concat([Buffer.alloc(count, ' '), Buffer.from(text)]);
const failuresTable = [
    ['a word', Buffer.from('1 2\nkHz')],
    ['a unit after a number', Buffer.from('1\n2\n1.5kHz\n')],
    ['1e400', Buffer.from('1e400')],
    ['-1e400 on line 3', Buffer.from('5\n\n-1e400')],
    ['a UTF-8 byte-order mark', Buffer.from('\xef\xbb\xbf1\n2\n', 'latin1')],
    ['UTF-16 with its byte-order mark', Buffer.concat([Buffer.from([0xff, 0xfe]),
                                                       utf16le('1\r\n2\r\n')])],
    ['UTF-16, big-endian', utf16be('1\n')],
    ['UTF-16, little-endian', utf16le('12\n')],
    ['a lone -', Buffer.from('-')],
    ['a lone - after two numbers', Buffer.from('1\n2\n-')],
    ['a cut long token', Buffer.from('z'.repeat(100))],
    ['a cut long number', Buffer.from(`1e4${'0'.repeat(40)}`)],
    ['a long number across reads', Buffer.from(`1${'0'.repeat(100000)}`)],
    ['a decimal comma', Buffer.from('1,5')],
    ['a comma after the last number', Buffer.from('1 2 3,')],
    ['a comma and a space between values', Buffer.from('1, 2\n')],
    ['two commas between values', Buffer.from('1,,2')],
    ['a NUL byte', Buffer.from('7 \x00 8', 'latin1')],
    ['control bytes', Buffer.from('\xff\x1b[2J', 'latin1')],
    ['a word after 5000 lines', Buffer.from(`${'0.5\r\n'.repeat(5000)}abc`)],
    ['UTF-16, little-endian, a digit first', Buffer.from('1\x00\n\x002\x00\n\x00', 'latin1')],
    // A comma at each side of the first and second read's end (a read holds
    // 16,376 bytes): the number's last digit ending one read, the comma
    // ending one, the failed text running on into the next.
    ...[16366, 16367, 16368, 16369, 16374, 16375, 16376, 32735, 32736, 32737, 32750, 32751,
        32752].map((at) => [`a decimal comma at byte ${at}`, pad(at - 1, '1,5\n')]),
    ...[16367, 16368, 32736].map((at) => [`a word at byte ${at}`, pad(at, 'kHz')]),
];
for (const [name, text] of failuresTable) {
    const want = runConsole(text);
    for (const [how, steps] of [['whole', () => 4096], ['one value a step', () => 1]]) {
        const got = runModule(text, 3, steps);
        const same = Buffer.compare(got.err, want.err) === 0 && got.status === want.status &&
                     Buffer.compare(got.out, want.out) === 0;
        check(same && want.status === 1 && want.err.length > 0,
              `${name} (${how}): ${JSON.stringify(want.err.toString('latin1'))}`,
              `module: status ${got.status}, ${JSON.stringify(got.err.toString('latin1'))}, ` +
              `${got.out.length} output bytes; console: status ${want.status}, ` +
              `${want.out.length} output bytes`);
    }
}

// ---- Between runs: a new run forgets the last one's failure and output,
// and the bytes its reader held.
{
    const runs = (texts, steps = () => 4096) =>
        texts.map((text, i) => runModule(Buffer.from(text, 'latin1'), 3, steps, () => true,
                                         i > 0));
    for (const [name, texts] of [
            ['a run after a failure', ['1 abc', '2']],
            // The first run's first read ends with a digit, then with a CR:
            // the second run's first byte has no byte before it.
            ['a comma first after a run whose read ended with a digit',
             [`${' '.repeat(16375)}5 1\n`, ',5\n']],
            ['an LF first after a run whose read ended with a CR',
             [`${' '.repeat(16375)}\r1\n`, '\nx\n']],
            ['an empty text after a run', ['1 2', '']]]) {
        const got = runs(texts).at(-1);
        const want = runConsole(Buffer.from(texts.at(-1), 'latin1'));
        const same = Buffer.compare(got.out, want.out) === 0 &&
                     Buffer.compare(got.err, want.err) === 0 && got.status === want.status;
        check(same, `${name}: the last run as the console's, ` +
                        JSON.stringify(want.err.toString('latin1')),
              `module: status ${got.status}, ${JSON.stringify(got.err.toString('latin1'))}`);
    }
    // A new text ends the run over the old one, in the middle of it as well.
    freshInstance();
    const old = Buffer.from('1 2 3');
    new Uint8Array(m.memory.buffer, m.freqresp_input(old.length), old.length).set(old);
    m.freqresp_start(old.length, 3);
    m.freqresp_step(1);
    m.freqresp_take_output();
    m.freqresp_input(old.length);
    const more = m.freqresp_step(4096);
    check(more === 0 && m.freqresp_output_size() === 0,
          'a new text ends the run in progress: no more of the old text\'s values',
          `step returned ${more}, ${m.freqresp_output_size()} output bytes`);
}

// No memory for the output: the module's memory grown from outside to the
// most the engine allows, so that the output buffer cannot be had. A step
// says so, apart from the end of the run and from more input, makes no value
// and leaves the run as it was: the next step says the same.
{
    freshInstance();
    const text = Buffer.from('1 2 3\n');
    new Uint8Array(m.memory.buffer, m.freqresp_input(text.length), text.length).set(text);
    m.freqresp_start(text.length, 3);
    for (let pages = 1 << 16; pages >= 1; pages >>= 1) {
        try {
            for (;;) {
                m.memory.grow(pages);
            }
        } catch {
            // this many pages more are not to be had: try fewer
        }
    }
    const first = m.freqresp_step(4096);
    const second = m.freqresp_step(4096);
    check(first === STEP_NO_MEMORY && second === STEP_NO_MEMORY &&
              m.freqresp_output_size() === 0 && m.freqresp_status() === 0 &&
              errorText().length === 0,
          'a step without memory for the output returns FREQRESP_STEP_NO_MEMORY, makes no value and ends nothing',
          `steps returned ${first} and ${second}, ${m.freqresp_output_size()} output bytes, ` +
              `status ${m.freqresp_status()}`);
    // Where memory is had, the same run goes on to its end.
    freshInstance();
    new Uint8Array(m.memory.buffer, m.freqresp_input(text.length), text.length).set(text);
    m.freqresp_start(text.length, 3);
    const steps = [m.freqresp_step(2), m.freqresp_step(4096)];
    check(steps[0] === STEP_MORE && steps[1] === STEP_ENDED,
          'with memory, steps return FREQRESP_STEP_MORE, then FREQRESP_STEP_ENDED',
          `steps returned ${steps.join(' and ')}`);
}

// ---- Component values: the circuit of the next runs.

const FIELDS = ['R1', 'R2', 'L', 'C'];
const COMPONENT_OK = 0;
const NOT_A_NUMBER = 1;
const OUT_OF_RANGE = 2;
const NOT_POSITIVE = 3;

// Sets the four texts; the result and each field's status.
function setComponents(texts) {
    const sizes = texts.map((text, field) => {
        const bytes = Buffer.from(text, 'latin1');
        const pointer = m.freqresp_component_input(field, bytes.length);
        new Uint8Array(m.memory.buffer, pointer, bytes.length).set(bytes);
        return bytes.length;
    });
    const refused = m.freqresp_set_components(...sizes);
    return { refused, status: FIELDS.map((_, field) => m.freqresp_component_status(field)) };
}

function doubles(pointer, count) {
    return Array.from(new Float64Array(m.memory.buffer, pointer, count));
}

function hexBits(x) {
    const view = new DataView(new ArrayBuffer(8));
    view.setFloat64(0, x);
    return view.getBigUint64(0).toString(16).padStart(16, '0');
}

const designCoefficientBits = ['3ed80620bb15ac8b', '3f9133d02ab69ecb', '407f951eb851eb85',
                               '3f8e1565b0a8bc70', hexBits(199.12)];
const componentNames = ['freqresp_component_input', 'freqresp_set_components',
                        'freqresp_component_status', 'freqresp_design_components',
                        'freqresp_components', 'freqresp_coefficients',
                        'freqresp_components_are_design'];
check(componentNames.every((name) => exported.has(name)), 'the module exports its component values',
      componentNames.filter((name) => !exported.has(name)).join(' '));
{
    freshInstance();
    const coefficientBits = () => doubles(m.freqresp_coefficients(), 5).map(hexBits);
    const components = () => doubles(m.freqresp_components(), 4);
    check(m.freqresp_components_are_design() === 1 &&
              JSON.stringify(coefficientBits()) === JSON.stringify(designCoefficientBits) &&
              JSON.stringify(components().map(hexBits)) ===
                  JSON.stringify([199.12, 306.2, 0.1044, 2.7553e-7].map(hexBits)),
          'at first the circuit is the design\'s: its values and the coefficients bit for bit',
          `${components()} ${coefficientBits()}`);
    // 275.53 nF is the design's C: the double nearest to 275.53e-9, the
    // same as 10^-7 times 2.7553 rounded to double.
    const typed = setComponents(['199.12', '306.2', '0.1044', '275.53']);
    check(typed.refused === 0 && m.freqresp_components_are_design() === 1 &&
              JSON.stringify(coefficientBits()) === JSON.stringify(designCoefficientBits),
          'the design\'s values typed (C 275.53 nF) are the design\'s circuit, bit for bit',
          `${JSON.stringify(typed)} ${components().map(hexBits)}`);
    for (const [name, text] of [['the example sweep', sweep], ['20000 random values', randomText]]) {
        const want = runConsole(text);
        freshInstanceKeeping(() => setComponents([' 199.12', '306.20\n', '1044e-4', '0.27553e3']));
        checkBytes(runModule(text, 3, () => 4096, () => true, true).out, want.out,
                   `${name}: the design's values typed in other forms, the console's output`);
    }
}

// A fresh instance with the components set by set before the run.
function freshInstanceKeeping(set) {
    freshInstance();
    set();
}

// Refused texts: each field's status, and the circuit left as it was.
{
    const cases = [
        // text, status for R1, R2 and L, status for C (in nF)
        ['', NOT_A_NUMBER, NOT_A_NUMBER],
        ['  \n', NOT_A_NUMBER, NOT_A_NUMBER],
        ['abc', NOT_A_NUMBER, NOT_A_NUMBER],
        ['1 2', NOT_A_NUMBER, NOT_A_NUMBER],
        ['100k', NOT_A_NUMBER, NOT_A_NUMBER],
        ['1,5', NOT_A_NUMBER, NOT_A_NUMBER],
        ['5e', NOT_A_NUMBER, NOT_A_NUMBER],
        ['e5', NOT_A_NUMBER, NOT_A_NUMBER],
        ['inf', NOT_A_NUMBER, NOT_A_NUMBER],
        ['nan', NOT_A_NUMBER, NOT_A_NUMBER],
        ['0x10', NOT_A_NUMBER, NOT_A_NUMBER],
        ['0', NOT_POSITIVE, NOT_POSITIVE],
        ['-0', NOT_POSITIVE, NOT_POSITIVE],
        ['-5', NOT_POSITIVE, NOT_POSITIVE],
        ['1e-400', NOT_POSITIVE, NOT_POSITIVE],
        ['1e-320', COMPONENT_OK, NOT_POSITIVE],
        ['1e400', OUT_OF_RANGE, OUT_OF_RANGE],
        ['1e310', OUT_OF_RANGE, COMPONENT_OK],
        ['1.8e308', OUT_OF_RANGE, COMPONENT_OK],
        ['1e99999999999999999999', OUT_OF_RANGE, OUT_OF_RANGE],
        ['1e-99999999999999999999', NOT_POSITIVE, NOT_POSITIVE],
        [' +5. ', COMPONENT_OK, COMPONENT_OK],
    ];
    for (const [text, want, wantC] of cases) {
        freshInstance();
        setComponents(['100', '200', '0.5', '330']);
        const before = doubles(m.freqresp_coefficients(), 5).map(hexBits).join();
        for (let field = 0; field < 4; field += 1) {
            const texts = ['100', '200', '0.5', '330'];
            texts[field] = text;
            const got = setComponents(texts);
            const expected = field === 3 ? wantC : want;
            const wantStatus = [0, 0, 0, 0];
            wantStatus[field] = expected;
            const after = doubles(m.freqresp_coefficients(), 5).map(hexBits).join();
            check(got.refused === (expected === COMPONENT_OK ? 0 : 1) &&
                      JSON.stringify(got.status) === JSON.stringify(wantStatus) &&
                      (expected === COMPONENT_OK || after === before),
                  `${FIELDS[field]} ${JSON.stringify(text)}: status ${expected}` +
                      (expected === COMPONENT_OK ? '' : ', the circuit unchanged'),
                  `${JSON.stringify(got)}`);
            setComponents(['100', '200', '0.5', '330']);
        }
    }
    // All four refused at once: each says why.
    freshInstance();
    const all = setComponents(['x', '0', '1e400', '-1']);
    check(all.refused === 4 &&
              JSON.stringify(all.status) ===
                  JSON.stringify([NOT_A_NUMBER, NOT_POSITIVE, OUT_OF_RANGE, NOT_POSITIVE]) &&
              m.freqresp_components_are_design() === 1,
          'four refused fields: each its own status, the design\'s circuit kept', JSON.stringify(all));
    freshInstance();
    setComponents(['100', '200', '0.5', '330']);
    m.freqresp_design_components();
    check(m.freqresp_components_are_design() === 1 &&
              doubles(m.freqresp_coefficients(), 5).map(hexBits).join() ===
                  designCoefficientBits.join(),
          'freqresp_design_components brings back the design\'s circuit');
}

// Node's own correctly rounded reading of a text in nF, in F: the text with
// its exponent 9 less.
function nanofaradsRead(text) {
    const [mantissa, exponent = '0'] = text.split(/[eE]/);
    return Number(`${mantissa}e${Number(exponent) - 9}`);
}

// C in nF: the double nearest to the text's decimal times 10^-9, whatever
// its form (an exponent of its own too): against Node's own correctly
// rounded reading of the text with its exponent 9 less.
{
    const crng = generator(37);
    let worst = '';
    for (let i = 0; i < 3000; i += 1) {
        const digits = Array.from({ length: 1 + crng.below(30) }, () => crng.below(10)).join('');
        const point = crng.below(digits.length + 1);
        const mantissa = `${digits.slice(0, point)}.${digits.slice(point)}`.replace(/^\.$/, '0.');
        const exponent = crng.below(700) - 350;
        const withExponent = crng.random() < 0.6;
        const text = withExponent ? `${mantissa}${crng.choice(['e', 'E'])}${exponent}` : mantissa;
        const expected = nanofaradsRead(text);
        freshInstance();
        const got = setComponents(['100', '200', '0.5', text]);
        const c = doubles(m.freqresp_components(), 4)[3];
        const wantStatus = expected === Infinity ? OUT_OF_RANGE
                         : expected > 0 ? COMPONENT_OK : NOT_POSITIVE;
        if (got.status[3] !== wantStatus || (wantStatus === COMPONENT_OK && hexBits(c) !== hexBits(expected))) {
            worst = `${text}: status ${got.status[3]}, C ${c}, expected ${expected}`;
            break;
        }
    }
    check(worst === '', 'C in nF: 3000 random texts, each the double nearest to its value times 10^-9', worst);
}

// The exact gain against a level: on the right side of each printed gain
// by its last digit's margin, for the design's circuit and another.
{
    const grng = generator(4242);
    let wrong = '';
    for (const texts of [null, ['100', '306.2', '0.1044', '330']]) {
        freshInstance();
        if (texts !== null) {
            setComponents(texts);
        }
        const frequencies = Array.from({ length: 300 }, () => 10 ** grng.uniform(-3, 4));
        const input = Buffer.from(frequencies.map(String).join('\n') + '\n');
        const lines = runModule(input, 3, () => 4096, () => true, true).out.toString('latin1').split('\n');
        frequencies.forEach((f, i) => {
            const gain = Number(lines[3 * i + 2]);
            const below = m.freqresp_compare_gain(f, gain * (1 + 1e-5));
            const above = m.freqresp_compare_gain(f, gain * (1 - 1e-5));
            if (below !== -1 || above !== 1) {
                wrong ||= `${f} kHz, gain ${gain}: ${below} and ${above}`;
            }
        });
    }
    check(wrong === '', 'freqresp_compare_gain: the exact gain below a level above it, above one below it', wrong);
}

// Other circuits: the output of the console program built for those values
// (R1 = 100 ohm and C = 330 nF among them), however the run is stepped.
const circuitCommand = (process.env.FREQRESP_CIRCUIT ?? '').split(' ').filter((w) => w !== '');
if (circuitCommand.length === 0) {
    console.log('# skipped: other circuits against the console program for them (FREQRESP_CIRCUIT not set)');
} else {
    const runCircuit = (values, text) => {
        const file = path.join(scratch, 'input');
        fs.writeFileSync(file, text);
        const fd = fs.openSync(file, 'r');
        const env = { ...process.env };
        delete env.PRINTF_EXPONENT_DIGITS;
        const r = spawnSync(circuitCommand[0], [...circuitCommand.slice(1), ...values.map(String)],
                            { stdio: [fd, 'pipe', 'pipe'], env, maxBuffer: 1 << 30 });
        fs.closeSync(fd);
        if (r.error) {
            throw r.error;
        }
        return r.stdout;
    };
    const crng = generator(3737);
    const circuits = [['100', '306.2', '0.1044', '275.53'], ['199.12', '306.2', '0.1044', '330'],
                      ['100', '306.2', '0.1044', '330'], ['1', '1', '1', '1'],
                      ['1e-6', '1e9', '1e-12', '1e12'], ['47', '10', '2.2e-3', '0.1']];
    while (circuits.length < 30) {
        circuits.push([0, 0, 0, 0].map(() => (10 ** crng.uniform(-8, 8)).toPrecision(1 + crng.below(8))));
    }
    const smallText = Buffer.from(numbers.slice(0, 3000).join('\n') + '\n', 'latin1');
    for (const texts of circuits) {
        const text = texts === circuits[2] ? randomText : smallText;
        freshInstance();
        const set = setComponents(texts);
        const values = doubles(m.freqresp_components(), 4);
        const want = runCircuit(values, text);
        const got = runModule(text, 3, () => 1 + crng.below(5000), () => crng.random() < 0.5, true);
        check(set.refused === 0 && got.status === 0, `circuit ${texts.join(' ')}: taken, run to its end`);
        checkBytes(got.out, want, `circuit ${texts.join(' ')} (C in nF): the output of the console program for it`);
        check(hexBits(values[0]) === hexBits(Number(texts[0])) &&
                  hexBits(values[3]) === hexBits(nanofaradsRead(texts[3])),
              `circuit ${texts.join(' ')}: R1 and C (in F) as typed`);
    }
    // Set while a run is under way: that run keeps its circuit, the next
    // one takes the new values.
    freshInstance();
    const half = Buffer.from(numbers.slice(0, 2000).join('\n') + '\n', 'latin1');
    const pointer = m.freqresp_input(half.length);
    new Uint8Array(m.memory.buffer, pointer, half.length).set(half);
    m.freqresp_start(half.length, 3);
    m.freqresp_step(10);
    setComponents(['100', '306.2', '0.1044', '330']);
    while (m.freqresp_step(100) === STEP_MORE) {
        // to its end
    }
    const whole = bytesAt(m.freqresp_output(), m.freqresp_output_size());
    checkBytes(whole, runConsole(half).out, 'values set during a run: that run keeps the circuit it began with');
    checkBytes(runModule(half, 3, () => 4096, () => true, true).out,
               runCircuit(doubles(m.freqresp_components(), 4), half),
               'values set during a run: the next run takes them');
}

// ---- Where each value's text stands, and where a failed text does: from
// the module's lists, against the text itself.

const isSpace = (byte) => byte === 32 || (byte >= 9 && byte <= 13);

// One run, stepped as steps says, the value lists taken after each step.
function valueTexts(text, steps) {
    freshInstance();
    const pointer = m.freqresp_input(text.length);
    new Uint8Array(m.memory.buffer, pointer, text.length).set(text);
    m.freqresp_start(text.length, 3);
    const starts = [];
    const ends = [];
    const values = [];
    for (let step = 0;; step += 1) {
        const more = m.freqresp_step(steps(step));
        const count = m.freqresp_value_count();
        starts.push(...new Uint32Array(m.memory.buffer, m.freqresp_value_starts(), count));
        ends.push(...new Uint32Array(m.memory.buffer, m.freqresp_value_ends(), count));
        values.push(...new Float64Array(m.memory.buffer, m.freqresp_value_numbers(), count));
        m.freqresp_take_values();
        m.freqresp_take_output();
        if (!more) {
            break;
        }
    }
    return { starts, ends, values, failure: {
        start: m.freqresp_failure_start(), end: m.freqresp_failure_end(),
        line: m.freqresp_failure_line(), column: m.freqresp_failure_column(),
        kind: m.freqresp_failure_kind() } };
}

for (const [how, steps] of [['4096 values a step', () => 4096], ['one value a step', () => 1],
                            ['steps of 1 to 6000 values',
                             (() => { const r = generator(9); return () => 1 + r.below(6000); })()]]) {
    const got = valueTexts(randomText, steps);
    const texts = got.starts.map((start, i) => randomText.subarray(start, got.ends[i]).toString('latin1'));
    const same = texts.length === numbers.length && texts.every((t, i) => t === numbers[i]);
    check(same, `20000 random values, ${how}: each value's text where the module says`,
          same ? '' : `first difference at ${texts.findIndex((t, i) => t !== numbers[i])}`);
    const read = got.values.every((v, i) => Object.is(v, Number(numbers[i])));
    check(read, `20000 random values, ${how}: each value the double its text is`);
    check(got.failure.kind === 0, `20000 random values, ${how}: no failure`);
}
{
    // Numbers with no white space between them: each starts where the one
    // before it stopped.
    const got = valueTexts(Buffer.from('1-2.5.5+3e2e'), () => 4096);
    check(JSON.stringify([got.starts, got.ends, got.values]) === JSON.stringify([[0, 1, 5, 7], [1, 5, 7, 11], [1, -2.5, 0.5, 300]]),
          'adjacent numbers: each from where the one before stopped',
          JSON.stringify([got.starts, got.ends, got.values]));
}
for (const [name, text] of failuresTable) {
    const want = runConsole(text).err.toString('latin1');
    const got = valueTexts(text, () => 4096);
    const line = /^freqresp: line (\d+): /.exec(want);
    const after = got.ends.length === 0 ? 0 : got.ends.at(-1);
    let start = after;
    while (start < text.length && isSpace(text[start])) {
        start += 1;
    }
    let end = start;
    while (end < text.length && !isSpace(text[end])) {
        end += 1;
    }
    let lineStart = start;
    while (lineStart > 0 && text[lineStart - 1] !== 10 && text[lineStart - 1] !== 13) {
        lineStart -= 1;
    }
    const kind = want.includes(': out of range: ') ? 2 : 1;
    const f = got.failure;
    check(line !== null && f.start === start && f.end === end && f.line === Number(line[1]) &&
              f.column === start - lineStart + 1 && f.kind === kind,
          `${name}: the failed text's place, its line as the message's`,
          JSON.stringify({ got: f, start, end, lineStart, message: want }));
}

// ---- A text in pieces, as the page reads a file a slice at a time: the
// same output, message, status and places as the text whole, wherever the
// pieces are cut after a white space byte (a CR LF cut between its bytes,
// a piece of white space only, an empty piece).

const STEP_PIECE = 3;

// The run over text cut at the given offsets (each just after a white
// space byte, or at the end), stepped as steps says; each value's text read
// from the bytes the module holds.
function runPieces(text, cuts, steps = () => 4096) {
    freshInstance();
    m.freqresp_start_pieces(3);
    const ends = [...cuts, text.length];
    let given = 0;
    const out = [];
    const texts = [];
    const starts = [];
    const valueEnds = [];
    let asked = 0;
    for (let step = 0;; step += 1) {
        const answer = m.freqresp_step(steps(step));
        const count = m.freqresp_value_count();
        const piece = m.freqresp_piece();
        const base = Number(m.freqresp_piece_offset());
        const s = new Uint32Array(m.memory.buffer, m.freqresp_value_starts(), count).slice();
        const e = new Uint32Array(m.memory.buffer, m.freqresp_value_ends(), count).slice();
        for (let i = 0; i < count; i++) {
            starts.push(s[i]);
            valueEnds.push(e[i]);
            texts.push(bytesAt(piece + s[i] - base, e[i] - s[i]).toString('latin1'));
        }
        m.freqresp_take_values();
        out.push(bytesAt(m.freqresp_output(), m.freqresp_output_size()));
        m.freqresp_take_output();
        if (answer === STEP_PIECE) {
            const end = ends[asked++];
            const bytes = text.subarray(given, end);
            const at = m.freqresp_next_piece(bytes.length);
            new Uint8Array(m.memory.buffer, at, bytes.length).set(bytes);
            m.freqresp_add_piece(bytes.length, asked === ends.length ? 1 : 0);
            given = end;
            continue;
        }
        if (answer !== STEP_MORE) {
            break;
        }
    }
    return { out: Buffer.concat(out), err: errorText(), status: m.freqresp_status(), texts,
             starts, ends: valueEnds, asked: asked, failure: {
                 start: m.freqresp_failure_start(), end: m.freqresp_failure_end(),
                 line: m.freqresp_failure_line(), column: m.freqresp_failure_column(),
                 kind: m.freqresp_failure_kind() } };
}

// count offsets, each just after a white space byte at or after a random
// place (some repeated: empty pieces), in order.
function randomCuts(text, count, rng) {
    const cuts = [];
    for (let k = 0; k < count; k++) {
        let at = rng.below(text.length + 1);
        while (at < text.length && !isSpace(text[at])) {
            at += 1;
        }
        if (at < text.length) {
            cuts.push(at + 1);
        }
    }
    return cuts.sort((x, y) => x - y);
}

{
    const rng = generator(37);
    const crlf = Buffer.from('1\r\n2\r\n\r\n   \r\n3\r\nkHz\r\n');
    const spaces = Buffer.from(`1\n${' '.repeat(40000)}\n\n2 x`);
    const cases = [['the example sweep', sweep], ['20000 random values', randomText], ['12000 ones', ones],
                   ['CR LF lines, a word last', crlf], ['a long run of white space, a word last', spaces],
                   ['a word on a line begun pieces before', Buffer.from('5\r\n1 2 3\t4 5 6 7 8 9 abc\n')],
                   ['a word on the first line, pieces after it began', Buffer.from('1 2 3 4 -x')],
                   ...failuresTable];
    for (const [name, text] of cases) {
        const whole = runModule(text);
        const places = valueTexts(text, () => 4096);
        const wholeTexts = places.starts.map((start, i) => text.subarray(start, places.ends[i]).toString('latin1'));
        const ways = [['in one piece', []], ['a piece after every white space byte',
                                              [...text.keys()].filter((i) => isSpace(text[i])).map((i) => i + 1)
                                                  .slice(0, 3000)],
                      ['in random pieces', randomCuts(text, 1 + rng.below(40), rng)],
                      ['in random pieces, one value a step', randomCuts(text, 1 + rng.below(40), rng)]];
        for (const [how, cuts] of ways) {
            const got = runPieces(text, cuts, how.endsWith('one value a step') ? () => 1 : () => 4096);
            const same = Buffer.compare(got.out, whole.out) === 0 && Buffer.compare(got.err, whole.err) === 0 &&
                         got.status === whole.status;
            check(same, `${name}, ${how} (${cuts.length + 1}): the output, message and status of the whole text`,
                  same ? '' : `${firstDifference(got.out, whole.out)}; ${got.err} against ${whole.err}`);
            const placed = JSON.stringify([got.starts, got.ends, got.texts, got.failure]) ===
                           JSON.stringify([places.starts, places.ends, wholeTexts, places.failure]);
            check(placed, `${name}, ${how}: each value's text and the failed text's place as in the whole text`,
                  placed ? '' : JSON.stringify([got.failure, places.failure]));
        }
    }
    // Every cut of a CR LF text, one by one.
    let all = true;
    for (let at = 1; at < crlf.length; at++) {
        if (isSpace(crlf[at - 1])) {
            const got = runPieces(crlf, [at]);
            all &&= Buffer.compare(got.err, runModule(crlf).err) === 0;
        }
    }
    check(all, 'CR LF lines cut after each white space byte: the line in the message as whole');
}

check(calledImports.length === 0, 'the module called none of its imports',
      calledImports.join(' '));
fs.rmSync(scratch, { recursive: true, force: true });
console.log(failures === 0 ? '# all passed' : `# ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
