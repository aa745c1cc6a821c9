// The WASI imports of the program's module, a reactor. The page gives it no
// files, no arguments and no environment: the environment and argument
// lists are empty, writes are dropped (reported as written, so no loop
// waits on them), the clock and random bytes are the browser's, and every
// other function fails with ENOSYS.
const ENOSYS = 52;

export async function instantiate(module) {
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
