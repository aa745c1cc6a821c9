// The page's one state record. Each part of the view is drawn from it by
// its own module (what the page is doing by view.js); the worker keeps what is too large for it (the whole text
// of a long run, the whole output).
export const EMPTY_RESULT = Object.freeze({
    id: 0, // the run that made it
    values: 0,
    error: "",
    rows: [], // the first rows: [frequency as shown, |N|², |D|², gain, frequency]
    shown: "", // the output of the first shownValues values
    shownValues: 0,
    extent: null, // where the values lie (worker/values.js)
    failure: null, // where the failed text stands, or null
    text: null, // the text area's text it was made from; null for a held text
    select: false, // asked for by Ctrl+Enter: the failure is selected
    outputBytes: 0, // the size of the whole output
    cancelled: false, // no result: the run was cancelled
    fromPaste: false, // the text came from a paste
});

export const state = {
    ready: false, // the module is up
    // What the page is doing: loading, busy, done, cancelled or failed.
    phase: "loading",
    // What the status line says (status.js): the last run's end, or what
    // the page is doing now.
    status: {kind: "loading"},
    linesPerValue: 0, // from the module
    // The run in progress: {id, started, timer, values, text, select,
    // fromPaste, progressShown}.
    run: null,
    // The result shown; after Cancel, the one before it, no longer current.
    result: EMPTY_RESULT,
    // A text the worker holds in place of the text area's: {waiting}, the
    // text itself until the worker has it (null then).
    held: null,
    // The curve over the default range, with the circuit's minimum, and the
    // curve shown: {from, to, rows}.
    defaultCurve: null,
    shownCurve: null,
    // The curve's geometry as last drawn, for the dots and the read-out.
    plot: null,
    // When the text area was last typed in (performance.now()), and whether
    // its text, or the held one, came from a paste.
    typedAt: -Infinity,
    pasted: false,
    // The circuit the worker computes for: {texts, design, values}; null
    // until it has answered (the design's).
    components: null,
    // The coefficients of that circuit, for the phase (phase.js).
    coefficients: null,
};
