// Runs a WASI (preview1) program under Node.js as a process of this machine:
//   node wasi-run.cjs [--dir=DIR]... PROGRAM.wasm [ARGS]...
// (scripts/wasi-run starts it, after giving any closed standard stream a
// stand-in that fails as the closed one does).
// The program gets ARGS (after its own name), this process's environment and
// its standard input, output and error as descriptors 0, 1 and 2, and this
// process ends with the program's exit status. Each --dir=DIR lets it open
// files under DIR by their own path; without one it sees no files at all.
// A program that traps (an unreachable instruction, memory out of bounds)
// ends with status 134, as a program that aborts does.
'use strict';
const { WASI } = require('node:wasi');
const fs = require('node:fs');
const path = require('node:path');

const words = process.argv.slice(2);
const preopens = {};
while (words.length > 0 && words[0].startsWith('--dir=')) {
    const dir = path.resolve(words.shift().slice('--dir='.length));
    preopens[dir] = dir;
}
if (words.length === 0) {
    process.stderr.write('usage: wasi-run [--dir=DIR]... PROGRAM.wasm [ARGS]...\n');
    process.exit(2);
}
const program = words[0];

let compiled;
try {
    compiled = new WebAssembly.Module(fs.readFileSync(program));
} catch (error) {
    process.stderr.write(`wasi-run: ${program}: ${error.message}\n`);
    process.exit(126);
}
const wasi = new WASI({
    version: 'preview1',
    args: words,
    env: process.env,
    preopens,
    returnOnExit: true,
});
let status;
try {
    const instance = new WebAssembly.Instance(compiled, wasi.getImportObject());
    status = wasi.start(instance);
} catch (error) {
    process.stderr.write(`wasi-run: ${program}: ${error.stack || error}\n`);
    process.exit(134);
}
process.exit(status === undefined ? 0 : status);
