// The messages between the page and its worker. Every request carries an
// id from the page's one counter (page/client.js); every reply carries the
// id of the request it answers. A run is answered by any number of
// progress and held replies, then by one done or failed; every other
// request by one reply.

// Page to worker.
export const REQUEST = Object.freeze({
    module: "module", // {bytes}: the program's module, once
    run: "run", // {text, digits, held, file}: a new run; text null: the text (or file) of the run before;
    // file: a File, read in pieces and held as the text
    cancel: "cancel", // {of}: ends run `of`; never answered
    lines: "lines", // {from, count}: lines of the text, for a view of it
    export: "export", // {of, format}: the whole result of run `of`, "txt" or "csv"
    stream: "stream", // {of, format, handle}: the result of run `of`, too big to hold, into a file handle
    sweep: "sweep", // {from, to, points (the fields' texts), scale, shownLines, shownCharacters}
    gain: "gain", // {text}: the gain the program prints for a frequency's text
    curve: "curve", // {from, to, scale}: the curve over from..to kHz, "log" or "linear"
    components: "components", // {texts}: R1, R2, L and C (nF) for the runs and curves after it
    figures: "figures", // {level}: the key figures, and the crossings of level (dB, a field's text)
});

// Worker to page.
export const REPLY = Object.freeze({
    ready: "ready", // {lines, curve, coefficients}: the module is up, with the default curve
    failed: "failed", // {message}: the request could not be answered
    held: "held", // {lines, bytes, name}: the size of a held text (a file's: lines null until its end, and its
    // name), before its run's result
    progress: "progress", // {values, consumed, size}
    done: "done", // {values, error, status, rows, shown, shownValues, extent, failure, outputBytes, outputHeld}
    lines: "lines", // {from, lines, total, width}
    exported: "exported", // {blob}: null when that run is no longer the last, or its output is not held
    streamed: "streamed", // {bytes}: written; null when that run is no longer the last
    sweep: "sweep", // {text}, {text: null, lines, bytes} (held as the next run's text) or {refusal}
    gain: "gain", // {text, gain}: gain null when the text is not one number
    curve: "curve", // {from, to, scale, rows}
    components: "components", // {refused, status, values, design, curve}: curve null when refused
    figures: "figures", // {figures, zeroGain, minimum, level, crossings} (worker/figures.js)
});

// Replies after which more replies to the same request come.
export const PARTIAL = new Set([REPLY.held, REPLY.progress]);
