// The page: hands the text to the worker, which runs the program's module
// and keeps the whole result, and shows what comes back: the first rows, the
// first lines of the output, the message and the curve. Whatever the user
// enters reaches the document only as text (textContent and attribute values
// of our own numbers), never as markup. Nothing of a size that grows with the
// input is handled here at once: a long text goes from the clipboard to the
// worker, the output stays there, and Copy and Download take it from there.
"use strict";

(() => {
    // A text area lays out every line it holds, on every keystroke: a text of
    // more lines or characters than these is held by the worker, out of view.
    const SHOWN_LINES = 10000;
    const SHOWN_CHARACTERS = 1 << 18;
    // From this many characters on, a run waits for a pause in the typing.
    const DEFER_FROM = 1 << 14;
    const DEFER_MS = 250;
    // A run shows its progress once it has taken this long; a held text's at once.
    const SHOW_PROGRESS_MS = 150;
    // Lines of a held text shown at a time.
    const VIEW_LINES = 500;
    const CURVE_FROM = 0.01;
    const CURVE_TO = 100;

    const $ = (id) => document.getElementById(id);
    const input = $("input");
    const twoDigits = $("two-digit-exponents");
    const outputBox = $("output");
    const errorBox = $("error");
    const status = $("status");
    const progressBox = $("progress-box");
    const progress = $("progress");
    const progressText = $("progress-text");
    const tableBody = $("table-body");
    const tableNote = $("table-note");
    const copyStatus = $("copy-status");
    const bigInput = $("big-input");
    const bigInputNote = $("big-input-note");
    const outputNote = $("output-note");
    const view = $("input-view");
    const viewLines = $("view-lines");
    const viewRange = $("view-range");
    const showInput = $("show-input");
    const placeholder = input.placeholder;

    let ready = false;
    let runId = 0;
    let run = null; // {id, started, timer, values}
    // The result shown: its first rows and lines; the worker keeps the rest.
    let result = {id: 0, values: 0, error: "", rows: [], shown: "", shownValues: 0};
    let curve = null; // {rows, minimum} from the worker
    // A text the worker holds in place of the text area's: {id, waiting},
    // waiting the text itself until the module is ready to take it, id the
    // run that hands it over.
    let held = null;
    let viewFrom = 0;
    let deferred = 0;
    let requests = 0;
    const exports_ = new Map(); // export requests waiting for the worker
    const actions = ["copy", "download-txt", "download-csv"].map($);

    function setState(state) {
        document.body.dataset.state = state;
    }

    // Sets an element's text only when it changes, so that a live region is
    // not announced again with the same words.
    function say(element, text) {
        if (element.textContent !== text) {
            element.textContent = text;
        }
    }

    function plural(count, one, many) {
        return count.toLocaleString("en") + " " + (count === 1 ? one : many);
    }

    // Whether a text has more than stop lines, looking no further than that.
    function moreLinesThan(text, stop) {
        let feeds = 0;
        for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) {
            if (++feeds >= stop) {
                return at + 1 < text.length;
            }
        }
        return false;
    }

    function tooLongToShow(text) {
        return text.length > SHOWN_CHARACTERS || moreLinesThan(text, SHOWN_LINES);
    }

    // The worker: from its file in the served form, from the embedded source
    // in the single file (where nothing can be fetched from file://).
    function makeWorker() {
        const embedded = $("worker-source");
        if (embedded === null) {
            return new Worker("worker.js");
        }
        const blob = new Blob([embedded.textContent], {type: "text/javascript"});
        return new Worker(URL.createObjectURL(blob));
    }

    async function moduleBytes() {
        const embedded = $("module-base64");
        if (embedded === null) {
            const response = await fetch("freqresp_module.wasm");
            if (!response.ok) {
                throw new Error("freqresp_module.wasm: " + response.status + " " + response.statusText);
            }
            return response.arrayBuffer();
        }
        const text = atob(embedded.textContent.trim());
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; i++) {
            bytes[i] = text.charCodeAt(i);
        }
        return bytes.buffer;
    }

    // The served form needs a server: from file:// it may fetch nothing.
    function fail(message) {
        status.textContent =
            "The program could not be started: " + String(message).replace(/\.$/, "") +
            ($("module-base64") === null && location.protocol === "file:"
                ? ". Opened from disk, this page needs its single-file form, freqresp.html;" +
                  " this folder's form needs a web server (python3 -m http.server)."
                : "");
        progressBox.hidden = true;
        setState("failed");
    }

    let worker = null;
    try {
        worker = makeWorker();
        worker.onmessage = (event) => receive(event.data);
        worker.onerror = (event) => fail(event.message || "the worker stopped");
    } catch (error) {
        fail(error.message);
    }

    // A new run over the text (the text area's, or the held one); any run
    // before it is dropped.
    function compute() {
        clearTimeout(deferred);
        deferred = 0;
        if (held === null && tooLongToShow(input.value)) {
            hold(input.value); // grown too long by typing or a drop
            return;
        }
        giveUp();
        if (!ready) {
            return; // the run starts once the module is ready
        }
        runId += 1;
        run = {id: runId, started: performance.now(), timer: 0, values: 0};
        let text = input.value;
        if (held !== null) {
            text = held.waiting; // null once the worker has it
            held.waiting = null;
            if (text !== null) {
                held.id = run.id;
            }
        }
        setState("busy");
        progress.value = 0;
        progressText.textContent = "";
        if (held !== null) {
            showProgress();
        } else {
            run.timer = setTimeout(showProgress, SHOW_PROGRESS_MS);
        }
        worker.postMessage({kind: "run", id: run.id, text, digits: twoDigits.checked ? 2 : 3,
                            held: held !== null});
    }

    // Ends the run in progress, if any: the worker stops it, and its late
    // messages are dropped by their id.
    function giveUp() {
        if (run !== null) {
            worker.postMessage({kind: "cancel", id: run.id});
            clearTimeout(run.timer);
            run = null;
        }
    }

    function showProgress() {
        if (run !== null) {
            progressBox.hidden = false;
            say(status, "Computing…");
        }
    }

    // A long text into the worker's keeping: the text area stays in view,
    // empty and read-only (the focus stays in it, and a paste there replaces
    // the text), with a note and a way to see the text below it.
    function hold(text) {
        held = {id: 0, waiting: text};
        input.value = "";
        input.readOnly = true;
        input.classList.add("held");
        input.placeholder = "A long text is held, as said below. Paste here to replace it.";
        bigInputNote.textContent = "A long text, being read…";
        bigInput.hidden = false;
        hideView();
        compute();
    }

    function release() {
        held = null;
        input.readOnly = false;
        input.classList.remove("held");
        input.placeholder = placeholder;
        bigInput.hidden = true;
        hideView();
    }

    function describeHeld(lines, bytes) {
        bigInputNote.textContent =
            "A long text: " + plural(lines, "line", "lines") + ", " + (bytes / 1e6).toFixed(1) +
            " MB. The worker holds it out of view, as a text area would hold up the page while it" +
            " laid it out. Paste again to replace it.";
    }

    function receive(message) {
        if (message.kind === "ready") {
            ready = true;
            curve = message.curve;
            compute();
            return;
        }
        if (message.kind === "failed" && message.id === null) {
            fail(message.message);
            return;
        }
        if (message.kind === "text") {
            if (held !== null && held.id === message.id) {
                describeHeld(message.lines, message.bytes);
            }
            return;
        }
        if (message.kind === "lines") {
            showLines(message);
            return;
        }
        if (message.kind === "export") {
            const waiting = exports_.get(message.request);
            exports_.delete(message.request);
            if (waiting !== undefined) {
                waiting(message.blob);
            }
            return;
        }
        if (run === null || message.id !== run.id) {
            return; // a run already given up
        }
        if (message.kind === "failed") {
            // Not the console's failure (that is a message in #error): the
            // page itself could not go on, for want of memory say.
            clearTimeout(run.timer);
            run = null;
            progressBox.hidden = true;
            say(status, "The page could not compute this text: " + message.message);
            setState("failed");
            return;
        }
        run.values = message.values;
        if (message.kind === "progress") {
            progress.value = message.size === 0 ? 1 : message.consumed / message.size;
            progressText.textContent = plural(message.values, "value", "values") + " so far";
            return;
        }
        finish(message);
    }

    function finish(message) {
        clearTimeout(run.timer);
        const now = performance.now();
        const seconds = (now - run.started) / 1000;
        // For timing from outside (bench/page_speed.py): the run up to its
        // result's arrival, before the page shows it.
        performance.measure("freqresp run", {start: run.started, end: now});
        result = {id: message.id, values: message.values, error: message.error, rows: message.rows,
                  shown: message.shown, shownValues: message.shownValues};
        run = null;
        progressBox.hidden = true;
        say(copyStatus, "");
        say(errorBox, result.error);
        for (const button of actions) {
            button.disabled = result.values === 0;
        }
        say(status,
            plural(result.values, "value", "values") +
            (result.error === "" ? "" : " before the failure") +
            (result.values >= 10000 ? " in " + seconds.toFixed(2) + " s" : "") +
            ".");
        // The output, the table and the curve each in tasks of their own, so
        // that the page answers between them; done once all are shown.
        render("curve", []);
        render("result", [showOutput, showTable, drawCurve, ...dotSteps(), () => setState("done")]);
    }

    function showOutput() {
        outputBox.textContent = result.shown;
        const more = result.shownValues < result.values;
        outputNote.hidden = !more;
        outputNote.textContent = more
            ? "The lines of the first " + plural(result.shownValues, "value", "values") + " of " +
              result.values.toLocaleString("en") + ": Copy and Download hold all " +
              (3 * result.values).toLocaleString("en") + " lines."
            : "";
    }

    // Runs steps one a task, in order; a new call for the same kind of work
    // drops the steps left.
    const rendering = {result: 0, curve: 0};
    function render(kind, steps) {
        const generation = ++rendering[kind];
        const next = (k) => {
            if (generation !== rendering[kind] || k === steps.length) {
                return;
            }
            steps[k]();
            setTimeout(() => next(k + 1), 0);
        };
        next(0);
    }

    function stop() {
        if (run === null) {
            return;
        }
        say(status, "Cancelled after " + plural(run.values, "value", "values") + ".");
        giveUp();
        // The focus goes back to the text, not to the page, when the button
        // that held it is hidden.
        const refocus = progressBox.contains(document.activeElement);
        progressBox.hidden = true;
        if (refocus) {
            input.focus();
        }
        setState("cancelled");
    }

    // The table's rows, ROWS_PER_STEP at a time: a table lays out all its
    // rows again when rows are added, so thousands at once would hold up the
    // page. The first come with the result, the others as its box is
    // scrolled towards its end.
    const ROWS_PER_STEP = 200;
    const tableBox = $("table-box");
    let rowsMade = 0;
    function showTable() {
        tableBody.replaceChildren();
        rowsMade = 0;
        moreRows();
        if (result.values > result.rows.length) {
            tableNote.textContent =
                "The first " + plural(result.rows.length, "value", "values") + " of " +
                result.values.toLocaleString("en") + "; Copy and Download hold all of them.";
        } else {
            tableNote.textContent = plural(result.values, "value", "values") + ".";
        }
    }

    function moreRows() {
        const made = document.createDocumentFragment();
        for (const fields of result.rows.slice(rowsMade, rowsMade + ROWS_PER_STEP)) {
            const row = document.createElement("tr");
            for (let k = 0; k < 4; k++) {
                const cell = document.createElement("td");
                cell.textContent = fields[k];
                row.appendChild(cell);
            }
            made.appendChild(row);
        }
        rowsMade = Math.min(result.rows.length, rowsMade + ROWS_PER_STEP);
        tableBody.appendChild(made);
    }

    tableBox.addEventListener("scroll", () => {
        if (rowsMade < result.rows.length &&
            tableBox.scrollTop + 2 * tableBox.clientHeight >= tableBox.scrollHeight) {
            moreRows();
        }
    });

    // The held text's lines, a window at a time.
    function hideView() {
        view.hidden = true;
        showInput.textContent = "Show the text";
        showInput.setAttribute("aria-expanded", "false");
    }

    function askLines(from) {
        worker.postMessage({kind: "lines", from, count: VIEW_LINES});
    }

    function showLines(message) {
        if (held === null || view.hidden) {
            return;
        }
        viewFrom = message.from;
        const last = message.from + message.lines.length;
        viewLines.textContent = message.lines.join("\n");
        viewRange.textContent = message.lines.length === 0
            ? "The text is empty."
            : "Lines " + (message.from + 1).toLocaleString("en") + "–" + last.toLocaleString("en") + " of " +
              message.total.toLocaleString("en") + " (a line cut at " + message.width +
              " characters ends in ...).";
        $("view-earlier").disabled = message.from === 0;
        $("view-later").disabled = last >= message.total;
    }

    // The gain curve, drawn in the box's own pixels so that its lettering
    // keeps its size at any width: log frequency axis, gain in dB, the entered
    // frequencies (those in the table, within the axis) marked above the
    // minimum's marker.
    const SVG = "http://www.w3.org/2000/svg";
    const curveBox = $("curve");
    let drawnWidth = 0;

    function svg(name, attributes, text) {
        const element = document.createElementNS(SVG, name);
        for (const [key, value] of Object.entries(attributes)) {
            element.setAttribute(key, String(value));
        }
        if (text !== undefined) {
            element.textContent = text;
        }
        return element;
    }

    function drawCurve() {
        for (const old of curveBox.querySelectorAll("g")) {
            old.remove();
        }
        if (curve === null) {
            return;
        }
        const width = Math.max(240, Math.round(curveBox.parentElement.clientWidth));
        const height = Math.round(Math.min(420, Math.max(260, width * 0.47)));
        drawnWidth = width;
        curveBox.setAttribute("viewBox", "0 0 " + width + " " + height);
        curveBox.setAttribute("width", width);
        curveBox.setAttribute("height", height);
        const plot = {left: 58, right: width - 18, top: 12, bottom: height - 56};

        const dbOf = (gain) => 20 * Math.log10(Number(gain));
        const lowDb = dbOf(curve.minimum[1]);
        const maxDb = Math.max(...curve.rows.map(([, gain]) => dbOf(gain)));
        const yFrom = Math.floor(lowDb) - 2;
        const yTo = Math.max(1, Math.ceil(maxDb) + 1);
        const decades = Math.log10(CURVE_TO / CURVE_FROM);
        const x = (f) => plot.left + ((plot.right - plot.left) * Math.log10(f / CURVE_FROM)) / decades;
        const y = (db) => plot.bottom - ((plot.bottom - plot.top) * (db - yFrom)) / (yTo - yFrom);

        const grid = svg("g", {});
        for (let decade = CURVE_FROM; decade <= CURVE_TO * 1.0001; decade *= 10) {
            for (let k = 1; k < 10 && decade * k <= CURVE_TO * 1.0001; k++) {
                const at = x(decade * k);
                grid.appendChild(svg("line", {class: "grid", x1: at, x2: at, y1: plot.top, y2: plot.bottom}));
            }
            grid.appendChild(svg("text", {x: x(decade), y: plot.bottom + 22, "text-anchor": "middle"},
                                 String(Number(decade.toPrecision(1)))));
        }
        for (let db = Math.ceil(yFrom / 5) * 5; db <= yTo; db += 5) {
            grid.appendChild(svg("line", {class: "grid", x1: plot.left, x2: plot.right, y1: y(db), y2: y(db)}));
            grid.appendChild(svg("text", {x: plot.left - 8, y: y(db) + 5, "text-anchor": "end"}, String(db)));
        }
        grid.appendChild(svg("rect", {class: "axis", x: plot.left, y: plot.top, width: plot.right - plot.left,
                                      height: plot.bottom - plot.top, fill: "none"}));
        grid.appendChild(svg("text", {x: (plot.left + plot.right) / 2, y: plot.bottom + 46, "text-anchor": "middle"},
                             "frequency (kHz)"));
        const middle = (plot.top + plot.bottom) / 2;
        grid.appendChild(svg("text", {x: 16, y: middle, "text-anchor": "middle",
                                      transform: "rotate(-90 16 " + middle + ")"}, "gain (dB)"));
        curveBox.appendChild(grid);

        const path = curve.rows
            .map(([f, gain], i) => (i === 0 ? "M" : "L") + x(Number(f)).toFixed(2) + " " + y(dbOf(gain)).toFixed(2))
            .join(" ");
        const line = svg("g", {});
        line.appendChild(svg("path", {class: "response", d: path}));
        curveBox.appendChild(line);

        const [lowF, lowGain] = curve.minimum;
        const minimum = svg("g", {});
        const mx = x(Number(lowF));
        const my = y(lowDb);
        minimum.appendChild(svg("circle", {class: "minimum", cx: mx, cy: my, r: 6}));
        curveBox.appendChild(minimum);
        // The label where it fits beside the marker; the caption says it too.
        const right = (mx - plot.left) / (plot.right - plot.left) > 0.55;
        const label = svg("text", {id: "curve-minimum", class: "minimum-label", x: mx + (right ? -14 : 14),
                                   y: my + 5, "text-anchor": right ? "end" : "start"},
                          "minimum: " + lowGain + " at " + lowF + " kHz (" + lowDb.toFixed(2) + " dB)");
        minimum.appendChild(label);
        // Its width from its characters, not measured: a measure would lay out
        // the whole page first. Bold 14 px letters are narrower than 8 px.
        const length = 8 * label.textContent.length;
        if (right ? mx - 14 - length < plot.left + 4 : mx + 14 + length > plot.right - 4) {
            label.remove();
        }

        curveBox.appendChild(svg("g", {id: "curve-entered"}));
        curveX = x;
        curveY = (gain) => y(dbOf(gain));
        curveShown = 0;
        captionCurve();
    }

    // The entered frequencies' dots, DOTS_PER_STEP at a time, each titled
    // with its frequency and gain; the caption counts them.
    const DOTS_PER_STEP = 500;
    let curveX = null;
    let curveY = null;
    let curveShown = 0;
    function dotSteps() {
        const steps = [];
        const rows = result.rows;
        for (let from = 0; from < rows.length; from += DOTS_PER_STEP) {
            steps.push(() => {
                const marks = $("curve-entered");
                if (marks === null) {
                    return;
                }
                const made = document.createDocumentFragment();
                for (const [text, , , gain, value] of rows.slice(from, from + DOTS_PER_STEP)) {
                    const f = Math.abs(value);
                    if (f >= CURVE_FROM && f <= CURVE_TO) {
                        const mark = svg("circle", {class: "entered", cx: curveX(f).toFixed(2),
                                                    cy: curveY(gain).toFixed(2), r: 4});
                        mark.appendChild(svg("title", {}, text + " kHz: gain " + gain));
                        made.appendChild(mark);
                        curveShown++;
                    }
                }
                marks.appendChild(made);
                captionCurve();
            });
        }
        return steps;
    }

    function captionCurve() {
        const [lowF, lowGain] = curve.minimum;
        const lowDb = 20 * Math.log10(Number(lowGain));
        const entered = result.rows.length;
        const outside = entered - curveShown;
        $("curve-caption").textContent =
            "Gain of the divider, " + CURVE_FROM + " to " + CURVE_TO + " kHz; minimum " + lowGain + " at " +
            lowF + " kHz (" + lowDb.toFixed(2) + " dB)" +
            (entered === 0 ? "." : "; dots: " + plural(curveShown, "entered frequency", "entered frequencies") +
             (outside > 0 ? " (" + outside.toLocaleString("en") + " outside the axis)" : "") +
             (result.values > entered ? ", of the first " + entered.toLocaleString("en") : "") + ".");
    }

    new ResizeObserver(() => {
        if (curve !== null && Math.round(curveBox.parentElement.clientWidth) !== drawnWidth) {
            render("curve", [drawCurve, ...dotSteps()]);
        }
    }).observe(curveBox.parentElement);

    // The whole result, from the worker, as a Blob.
    function exported(format) {
        requests += 1;
        const request = requests;
        return new Promise((resolve) => {
            exports_.set(request, resolve);
            worker.postMessage({kind: "export", request, id: result.id, format});
        });
    }

    // The worker keeps the last run that ended, which is the one shown but
    // where a run ended just as it was given up.
    const GONE = "The result shown is no longer held; Ctrl+Enter computes it again.";

    function download(name, format) {
        exported(format).then((blob) => {
            if (blob === null) {
                say(copyStatus, GONE);
                return;
            }
            const url = URL.createObjectURL(blob);
            const link = document.createElement("a");
            link.href = url;
            link.download = name;
            document.body.appendChild(link);
            link.click();
            link.remove();
            setTimeout(() => URL.revokeObjectURL(url), 60000);
        });
    }

    // A small output is here as text; a long one is handed to the clipboard
    // as the worker's Blob, never made into one string on this thread.
    async function copy() {
        const values = result.values;
        if (result.shownValues < values) {
            let gone = false;
            try {
                const blob = exported("txt").then((b) => {
                    gone = b === null;
                    return gone ? Promise.reject(new Error(GONE)) : b;
                });
                await navigator.clipboard.write([new ClipboardItem({"text/plain": blob})]);
            } catch {
                say(copyStatus, gone ? GONE : "Could not copy; Download .txt holds the whole output.");
                return;
            }
            say(copyStatus, "Copied " + plural(values, "value", "values") + ".");
            return;
        }
        try {
            await navigator.clipboard.writeText(result.shown);
        } catch {
            // No clipboard access (a page from file://, say): through a selection.
            const scratch = document.createElement("textarea");
            scratch.value = result.shown;
            scratch.setAttribute("readonly", "");
            scratch.style.position = "fixed";
            scratch.style.opacity = "0";
            document.body.appendChild(scratch);
            scratch.select();
            const copied = document.execCommand("copy");
            scratch.remove();
            if (!copied) {
                say(copyStatus, "Could not copy; select the output and copy it yourself.");
                return;
            }
        }
        say(copyStatus, "Copied " + plural(values, "value", "values") + ".");
    }

    // A paste that would make the text too long to show goes from the
    // clipboard to the worker, never through the text area's editing; a paste
    // into a held text replaces it.
    input.addEventListener("paste", (event) => {
        const pasted = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
        if (held === null) {
            const value = input.value;
            const joined = value.slice(0, input.selectionStart) + pasted + value.slice(input.selectionEnd);
            if (!tooLongToShow(joined)) {
                return; // the text area takes it
            }
            event.preventDefault();
            hold(joined);
            return;
        }
        event.preventDefault();
        if (tooLongToShow(pasted)) {
            hold(pasted);
        } else {
            release();
            input.value = pasted; // the text area makes its line ends LF
            compute();
        }
    });
    input.addEventListener("input", () => {
        clearTimeout(deferred);
        if (input.value.length >= DEFER_FROM) {
            deferred = setTimeout(compute, DEFER_MS);
        } else {
            compute();
        }
    });
    showInput.addEventListener("click", () => {
        if (!view.hidden) {
            hideView();
            return;
        }
        view.hidden = false;
        showInput.textContent = "Hide the text";
        showInput.setAttribute("aria-expanded", "true");
        viewLines.textContent = "";
        viewRange.textContent = "";
        askLines(0);
    });
    $("view-earlier").addEventListener("click", () => askLines(Math.max(0, viewFrom - VIEW_LINES)));
    $("view-later").addEventListener("click", () => askLines(viewFrom + VIEW_LINES));
    $("clear-input").addEventListener("click", () => {
        release();
        input.value = "";
        input.focus();
        compute();
    });
    twoDigits.addEventListener("change", compute);
    $("cancel").addEventListener("click", stop);
    // Ctrl+Enter computes again and Escape stops a run, wherever the focus is.
    document.addEventListener("keydown", (event) => {
        if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            compute();
        } else if (event.key === "Escape" && run !== null) {
            stop();
        }
    });
    actions[0].addEventListener("click", copy);
    actions[1].addEventListener("click", () => download("freqresp.txt", "txt"));
    actions[2].addEventListener("click", () => download("freqresp.csv", "csv"));
    for (const button of actions) {
        button.disabled = true;
    }

    if (worker !== null) {
        moduleBytes()
            .then((bytes) => worker.postMessage({kind: "module", bytes}, [bytes]))
            .catch((error) => fail(error.message));
    }
})();
