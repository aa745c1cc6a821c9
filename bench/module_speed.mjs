// The page module's time per value under Node.js, beside the same interface
// built natively (bench/module_timer) and, for scale, the native console
// program and the floor of its writes (bench/flush_floor), all on the same
// text, alternately, round after round. Pin the whole of it to one processor
// (children inherit it):
//
//   taskset -c 9 node bench/module_speed.mjs --module build/wasi/freqresp_module.wasm \
//       --timer build/soft/bench/module_timer [--program build/soft/freqresp] \
//       [--floor build/soft/bench/flush_floor] [--wasi build/wasi/freqresp.wasm] \
//       [--values 200000] [--rounds 7]
//
// Prints, for each, the best and the median nanoseconds per value over the
// rounds, and the median of the per-round ratios to the native module. The
// module's first (cold) run is shown apart: a page meets it once.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { generator } from '../tests/wasm/seeded_random.mjs';

const options = { values: '200000', rounds: '7' };
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i += 2) {
    if (!args[i].startsWith('--') || i + 1 >= args.length) {
        console.error(`module_speed: expected --name value, got ${args[i]}`);
        process.exit(2);
    }
    options[args[i].slice(2)] = args[i + 1];
}
if (!options.module || !options.timer) {
    console.error('module_speed: --module and --timer are needed');
    process.exit(2);
}
const values = Number(options.values);
const rounds = Number(options.rounds);

// The text of scripts/throughput: a third each of six significant digits over
// 0.01-1000, shortest round-trip texts over 0.001-1e6, and three decimals
// below 100, one a line (seeded, so every run has the same text).
const { uniform } = generator(1);
const lines = [];
for (let i = 0; i < values; i += 1) {
    const kind = i % 3;
    lines.push(kind === 0 ? (10 ** uniform(-2, 3)).toPrecision(6)
               : kind === 1 ? String(10 ** uniform(-3, 6)) : uniform(0, 100).toFixed(3));
}
const text = Buffer.from(`${lines.join('\n')}\n`);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'freqresp-speed-'));
const input = path.join(scratch, 'input.txt');
fs.writeFileSync(input, text);

// The WebAssembly module, its imports stubs (it calls none).
const wasm = new WebAssembly.Module(fs.readFileSync(options.module));
const imports = {};
for (const { module, name } of WebAssembly.Module.imports(wasm)) {
    (imports[module] ??= {})[name] = () => { throw new Error(`${name} called`); };
}
const m = new WebAssembly.Instance(wasm, imports).exports;
m._initialize();

function moduleRun() {
    const start = process.hrtime.bigint();
    const pointer = m.freqresp_input(text.length);
    new Uint8Array(m.memory.buffer, pointer, text.length).set(text);
    m.freqresp_start(text.length, 3);
    let output = 0;
    for (let more = 1; more;) {
        more = m.freqresp_step(4096);
        if (more === 2) { // FREQRESP_STEP_NO_MEMORY
            throw new Error('the module has no memory for the output');
        }
        // As a page takes it: the bytes copied out of the module's memory.
        output += Buffer.from(new Uint8Array(m.memory.buffer, m.freqresp_output(),
                                             m.freqresp_output_size())).length;
        m.freqresp_take_output();
    }
    const elapsed = Number(process.hrtime.bigint() - start);
    if (m.freqresp_status() !== 0 || output === 0) {
        throw new Error('the module failed on the text');
    }
    return elapsed;
}

function timerRun() {
    const r = spawnSync(options.timer, [input, '1'], { encoding: 'latin1' });
    if (r.status !== 0) {
        throw new Error(`${options.timer} failed: ${r.stderr}`);
    }
    return Number(r.stdout.trim());
}

// A whole process: text from the file, output to /dev/null; wall time.
function processRun(command) {
    const stdin = fs.openSync(input, 'r');
    const stdout = fs.openSync('/dev/null', 'w');
    const start = process.hrtime.bigint();
    const r = spawnSync(command[0], command.slice(1), { stdio: [stdin, stdout, 'pipe'] });
    const elapsed = Number(process.hrtime.bigint() - start);
    fs.closeSync(stdin);
    fs.closeSync(stdout);
    if (r.status !== 0) {
        throw new Error(`${command.join(' ')} failed: ${r.stderr}`);
    }
    return elapsed;
}

const here = path.dirname(fileURLToPath(import.meta.url));
const launcher = path.join(here, '..', 'scripts', 'wasi-run');
const contenders = [['module in Node', moduleRun], ['module, native', timerRun]];
if (options.program) {
    contenders.push(['console, native', () => processRun([options.program])]);
}
if (options.floor) {
    contenders.push(['floor of its writes', () => processRun([options.floor])]);
}
if (options.wasi) {
    contenders.push(['console in Node', () => processRun([launcher, options.wasi])]);
}

const cold = moduleRun();
const times = new Map(contenders.map(([name]) => [name, []]));
for (let round = 0; round < rounds; round += 1) {
    for (const [name, run] of contenders) {
        times.get(name).push(run());
    }
}

const perValue = (ns) => ns / values;
const median = (list) => {
    const sorted = [...list].sort((a, b) => a - b);
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const native = times.get('module, native');
console.log(`${values} values, ${rounds} rounds, node ${process.version}, ` +
            `${os.cpus()[0]?.model ?? 'unknown processor'}`);
console.log(`module in Node, first run: ${perValue(cold).toFixed(0)} ns/value`);
console.log('                        best ns/value  median ns/value  ratio to the native module');
for (const [name] of contenders) {
    const list = times.get(name);
    const ratio = median(list.map((t, i) => t / native[i]));
    console.log(`${name.padEnd(24)}${perValue(Math.min(...list)).toFixed(0).padStart(13)}` +
                `${perValue(median(list)).toFixed(0).padStart(17)}` +
                `${ratio.toFixed(2).padStart(28)}`);
}
fs.rmSync(scratch, { recursive: true, force: true });
