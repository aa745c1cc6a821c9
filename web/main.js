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
    // The text and settings kept in the address's fragment: the text up to
    // this many characters.
    const LINK_TEXT = 2000;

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
    let result = {id: 0, values: 0, error: "", rows: [], shown: "", shownValues: 0, extent: null,
                  failure: null, text: null};
    // The curve over the default range, with the circuit's minimum, and the
    // curve shown: {from, to, rows} from the worker.
    let defaultCurve = null;
    let linesPerValue = 0; // from the module, through the worker
    let shownCurve = null;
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
    function compute(select = false) {
        clearTimeout(deferred);
        deferred = 0;
        keepInLink();
        if (held === null && tooLongToShow(input.value)) {
            hold(input.value); // grown too long by typing or a drop
            return;
        }
        giveUp();
        if (!ready) {
            return; // the run starts once the module is ready
        }
        runId += 1;
        run = {id: runId, started: performance.now(), timer: 0, values: 0,
               text: held === null ? input.value : null, select};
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
    // text null: the worker holds it already (a long sweep).
    function hold(text) {
        held = {id: 0, waiting: text};
        input.value = "";
        input.readOnly = true;
        input.classList.add("held");
        input.placeholder = "A long text is held, as said below. Paste here to replace it, or Clear it to type.";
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
            linesPerValue = message.lines;
            defaultCurve = message.curve;
            shownCurve = defaultCurve;
            compute();
            return;
        }
        if (message.kind === "curve") {
            curveArrived(message);
            return;
        }
        if (message.kind === "gain") {
            gainArrived(message);
            return;
        }
        if (message.kind === "sweep") {
            sweepArrived(message);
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
                  shown: message.shown, shownValues: message.shownValues, extent: message.extent,
                  failure: message.failure, text: run.text, select: run.select};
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
        render("result", [showOutput, showTable, showFailure, () => withCurve(() => {
            render("result", [drawCurve, ...dotSteps(), () => setState("done")]);
        })]);
    }

    function showOutput() {
        outputBox.textContent = result.shown;
        const more = result.shownValues < result.values;
        outputNote.hidden = !more;
        outputNote.textContent = more
            ? "The lines of the first " + plural(result.shownValues, "value", "values") + " of " +
              result.values.toLocaleString("en") + ": Copy and Download hold all " +
              (linesPerValue * result.values).toLocaleString("en") + " lines."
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
            for (let k = 0; k <= linesPerValue; k++) {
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
    // keeps its size at any width: a log frequency axis over the range shown,
    // the gain in dB or linear, the entered frequencies (those in the table,
    // within the axis) marked above the minimum's marker.
    const SVG = "http://www.w3.org/2000/svg";
    const curveBox = $("curve");
    const rangeChoice = $("freq-range");
    const gainScale = $("gain-scale");
    let drawnWidth = 0;
    // The curve's geometry as last drawn, for the dots and the read-out:
    // {left, right, top, bottom, from, to, x(f), y(gain), f(x)}.
    let plot = null;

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

    const decibels = (gain) => 20 * Math.log10(Number(gain));

    // A frequency of the axis as it is written: plainly from 0.001 to
    // 999999, else as 2e-7 or 5e300.
    function axisNumber(f) {
        const n = Math.floor(Math.log10(f) + 1e-9);
        return n >= -3 && n <= 5 ? String(f) : f.toExponential().replace("e+", "e");
    }
    const decade = (n) => axisNumber(Number("1e" + n));

    // The range the curve shows: the entered frequencies' (from the worker,
    // which sees all of them), unless the default range is chosen or none of
    // them can be drawn.
    function wantedRange() {
        const extent = result.extent;
        if (rangeChoice.value === "default" || extent === null || extent.from === null) {
            return {from: defaultCurve.from, to: defaultCurve.to};
        }
        return {from: extent.from, to: extent.to};
    }

    // The curve over the range wanted, then `then`: at once when it is the
    // one held, else once the worker has computed it (a newer call drops the
    // older one's `then`).
    let curveRequest = 0;
    let curveThen = null;
    function withCurve(then) {
        const range = wantedRange();
        curveRequest += 1;
        curveThen = null;
        if (range.from === defaultCurve.from && range.to === defaultCurve.to) {
            shownCurve = defaultCurve;
        }
        if (range.from === shownCurve.from && range.to === shownCurve.to) {
            then();
            return;
        }
        curveThen = then;
        worker.postMessage({kind: "curve", request: curveRequest, from: range.from, to: range.to});
    }

    function curveArrived(message) {
        if (message.request !== curveRequest || curveThen === null) {
            return;
        }
        const range = wantedRange();
        shownCurve = {from: range.from, to: range.to, rows: message.rows};
        const then = curveThen;
        curveThen = null;
        then();
    }

    function drawCurve() {
        for (const old of curveBox.querySelectorAll("g")) {
            old.remove();
        }
        plot = null;
        if (shownCurve === null) {
            return;
        }
        const width = Math.max(240, Math.round(curveBox.parentElement.clientWidth));
        const height = Math.round(Math.min(420, Math.max(260, width * 0.47)));
        drawnWidth = width;
        curveBox.setAttribute("viewBox", "0 0 " + width + " " + height);
        curveBox.setAttribute("width", width);
        curveBox.setAttribute("height", height);
        // Room to the right for half of the widest label centred on the edge.
        const box = {left: 58, right: width - 28, top: 12, bottom: height - 56};

        const inDb = gainScale.value === "db";
        const level = (gain) => (inDb ? decibels(gain) : Number(gain));
        const {from, to, rows} = shownCurve;
        const [lowF, lowGain] = defaultCurve.minimum;
        const minimumShown = Number(lowF) >= from && Number(lowF) <= to;
        const levels = rows.map(([, gain]) => level(gain));
        if (minimumShown) {
            levels.push(level(lowGain));
        }
        const least = Math.min(...levels);
        const most = Math.max(...levels);
        const yFrom = inDb ? Math.floor(least) - 2 : 0;
        const yTo = inDb ? Math.max(1, Math.ceil(most) + 1) : Math.ceil(most * 10) / 10 + 0.1;
        // Labels at least 28 px apart.
        const steps = inDb ? [1, 2, 5, 10, 20, 50] : [0.1, 0.2, 0.5];
        const yStep = steps.find((step) => (step * (box.bottom - box.top)) / (yTo - yFrom) >= 28) ||
                      steps[steps.length - 1];
        const lo = Math.log10(from);
        const hi = Math.log10(to);
        const across = box.right - box.left;
        const x = (f) => box.left + (across * (Math.log10(f) - lo)) / (hi - lo);
        const y = (v) => box.bottom - ((box.bottom - box.top) * (v - yFrom)) / (yTo - yFrom);

        // A label at every decade, or at every few where they are many, each
        // the widest label's width and a gap from the next (digits of 14 px
        // letters are narrower than 8 px); where fewer than two decades are
        // in range, at 2 and 5 times them as well. A line at every labelled
        // decade, at every decade where decades are 6 px apart or more, and at
        // 2..9 times them where they are 40 px apart.
        const grid = svg("g", {});
        const first = Math.ceil(lo - 1e-9);
        const last = Math.floor(hi + 1e-9);
        const widest = Math.max(decade(first).length, decade(last).length);
        const room = Math.max(1, Math.floor(across / (8 * widest + 12)));
        const labelStep = Math.max(1, Math.ceil((last - first + 1) / room));
        const decadeWidth = across / (hi - lo);
        const fewDecades = last - first < 1;
        const at = (n, k) => box.left + (across * (n + Math.log10(k) - lo)) / (hi - lo);
        const within = (n, k) => n + Math.log10(k) >= lo - 1e-9 && n + Math.log10(k) <= hi + 1e-9;
        for (let n = Math.floor(lo); n <= last; n++) {
            const labelled = n >= first && (n - first) % labelStep === 0;
            for (let k = 1; k < 10; k++) {
                const line = k === 1 ? labelled || decadeWidth >= 6 : decadeWidth >= 40;
                if (line && within(n, k)) {
                    const px = at(n, k);
                    grid.appendChild(svg("line", {class: "grid", x1: px, x2: px, y1: box.top, y2: box.bottom}));
                }
                if (((k === 1 && labelled) || (fewDecades && (k === 2 || k === 5))) && within(n, k)) {
                    grid.appendChild(svg("text", {class: "x-label", x: at(n, k), y: box.bottom + 22,
                                                  "text-anchor": "middle"}, axisNumber(Number(k + "e" + n))));
                }
            }
        }
        for (let v = Math.ceil(yFrom / yStep - 1e-9) * yStep; v <= yTo + 1e-9; v += yStep) {
            grid.appendChild(svg("line", {class: "grid", x1: box.left, x2: box.right, y1: y(v), y2: y(v)}));
            grid.appendChild(svg("text", {class: "y-label", x: box.left - 8, y: y(v) + 5, "text-anchor": "end"},
                                 inDb ? String(Math.round(v)) : v.toFixed(1)));
        }
        grid.appendChild(svg("rect", {class: "axis", x: box.left, y: box.top, width: across,
                                      height: box.bottom - box.top, fill: "none"}));
        grid.appendChild(svg("text", {x: (box.left + box.right) / 2, y: box.bottom + 46, "text-anchor": "middle"},
                             "frequency (kHz)"));
        const middle = (box.top + box.bottom) / 2;
        grid.appendChild(svg("text", {x: 16, y: middle, "text-anchor": "middle",
                                      transform: "rotate(-90 16 " + middle + ")"},
                             inDb ? "gain (dB)" : "gain"));
        curveBox.appendChild(grid);

        const path = rows
            .map(([f, gain], i) => (i === 0 ? "M" : "L") + x(Number(f)).toFixed(2) + " " + y(level(gain)).toFixed(2))
            .join(" ");
        const line = svg("g", {});
        line.appendChild(svg("path", {class: "response", d: path}));
        curveBox.appendChild(line);

        if (minimumShown) {
            const lowDb = decibels(lowGain);
            const minimum = svg("g", {});
            const mx = x(Number(lowF));
            const my = y(level(lowGain));
            minimum.appendChild(svg("circle", {class: "minimum", cx: mx, cy: my, r: 6}));
            curveBox.appendChild(minimum);
            // The label where it fits beside the marker; the caption says it too.
            const right = (mx - box.left) / across > 0.55;
            const label = svg("text", {id: "curve-minimum", class: "minimum-label", x: mx + (right ? -14 : 14),
                                       y: my + 5, "text-anchor": right ? "end" : "start"},
                              "minimum: " + lowGain + " at " + lowF + " kHz (" + lowDb.toFixed(2) + " dB)");
            minimum.appendChild(label);
            // Its width from its characters, not measured: a measure would lay
            // out the whole page first. Bold 14 px letters are narrower than 8 px.
            const length = 8 * label.textContent.length;
            if (right ? mx - 14 - length < box.left + 4 : mx + 14 + length > box.right - 4) {
                label.remove();
            }
        }

        curveBox.appendChild(svg("g", {id: "curve-entered"}));
        curveBox.appendChild(svg("g", {id: "curve-cursor"}));
        plot = {...box, from, to, x, y: (gain) => y(level(gain)),
                f: (px) => 10 ** (lo + ((px - box.left) / across) * (hi - lo))};
        curveShown = 0;
        captionCurve();
        listOff();
        if (cursor !== null && document.activeElement === curveBox) {
            showCursor(false);
        }
    }

    // The entered frequencies' dots, DOTS_PER_STEP at a time, each titled
    // with its frequency and gain; the caption counts them.
    const DOTS_PER_STEP = 500;
    let curveShown = 0;
    function dotSteps() {
        const steps = [];
        const rows = result.rows;
        for (let from = 0; from < rows.length; from += DOTS_PER_STEP) {
            steps.push(() => {
                const marks = $("curve-entered");
                if (marks === null || plot === null) {
                    return;
                }
                const made = document.createDocumentFragment();
                for (const [text, , , gain, value] of rows.slice(from, from + DOTS_PER_STEP)) {
                    const f = Math.abs(value);
                    if (f >= plot.from && f <= plot.to) {
                        const mark = svg("circle", {class: "entered", cx: plot.x(f).toFixed(2),
                                                    cy: plot.y(gain).toFixed(2), r: 4});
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
        const [lowF, lowGain] = defaultCurve.minimum;
        const lowDb = decibels(lowGain);
        const entered = result.rows.length;
        const outside = entered - curveShown;
        const shownRange = axisNumber(plot.from) + " to " + axisNumber(plot.to) + " kHz";
        $("curve-caption").textContent =
            "Gain of the divider, " + shownRange + "; minimum " + lowGain + " at " + lowF + " kHz (" +
            lowDb.toFixed(2) + " dB)" +
            (entered === 0 ? "." : "; dots: " + plural(curveShown, "entered frequency", "entered frequencies") +
             (outside > 0 ? " (" + outside.toLocaleString("en") + " outside the axis)" : "") +
             (result.values > entered ? ", of the first " + entered.toLocaleString("en") : "") + ".");
    }

    // The entered frequencies a log axis cannot draw (0, the largest
    // doubles), with their gains.
    function listOff() {
        const list = $("curve-off");
        const extent = result.extent;
        const items = [];
        if (extent !== null) {
            for (const [text, gain] of extent.off) {
                const item = document.createElement("li");
                item.textContent = text + " kHz: gain " + gain;
                items.push(item);
            }
            if (extent.offCount > extent.off.length) {
                const item = document.createElement("li");
                item.textContent = "and " + plural(extent.offCount - extent.off.length, "more", "more");
                items.push(item);
            }
        }
        list.replaceChildren(...items);
        $("curve-off-box").hidden = items.length === 0;
    }

    new ResizeObserver(() => {
        if (shownCurve !== null && Math.round(curveBox.parentElement.clientWidth) !== drawnWidth) {
            render("curve", [drawCurve, ...dotSteps()]);
        }
    }).observe(curveBox.parentElement);

    rangeChoice.addEventListener("change", () => {
        keepInLink();
        withCurve(() => render("curve", [drawCurve, ...dotSteps()]));
    });
    gainScale.addEventListener("change", () => {
        keepInLink();
        render("curve", [drawCurve, ...dotSteps()]);
    });

    // The read-out: the pointer, a touch or the arrow keys name a frequency
    // on the axis, written with four digits; the worker computes the
    // program's gain for that text, and the cross-hair stands at it. A click,
    // a tap or Enter adds the frequency to the input.
    const readout = $("readout");
    const CURSOR_KEY_STEP = 0.01;
    let cursor = null; // {text, gain}, the frequency named and its gain
    let cursorAt = 0.5; // where along the axis, from 0 to 1
    let gainWanted = null;
    let gainAsked = false;
    const gainsKnown = new Map();

    // The read-out is announced when the keys move the cross-hair, not at
    // every move of a pointer.
    function pointTo(fraction, byKey = false) {
        if (plot === null) {
            return;
        }
        readout.setAttribute("aria-live", byKey ? "polite" : "off");
        cursorAt = Math.min(1, Math.max(0, fraction));
        const f = plot.f(plot.left + cursorAt * (plot.right - plot.left));
        gainWanted = String(Number(f.toPrecision(4)));
        if (gainsKnown.has(gainWanted)) {
            cursor = {text: gainWanted, gain: gainsKnown.get(gainWanted)};
            showCursor();
        } else if (!gainAsked) {
            askGain(gainWanted);
        }
    }

    function askGain(text) {
        gainAsked = true;
        worker.postMessage({kind: "gain", text});
    }

    function gainArrived(message) {
        gainAsked = false;
        if (gainsKnown.size > 5000) {
            gainsKnown.clear();
        }
        gainsKnown.set(message.text, message.gain);
        if (gainWanted !== null && !gainsKnown.has(gainWanted)) {
            askGain(gainWanted);
        } else if (gainWanted !== null) {
            cursor = {text: gainWanted, gain: gainsKnown.get(gainWanted)};
            showCursor();
            if (addWhenKnown) {
                addNamed();
            }
        }
    }

    // The cross-hair at the frequency named, and its numbers in the read-out
    // (but when the curve is only drawn again).
    function showCursor(tell = true) {
        const marks = $("curve-cursor");
        if (marks === null || plot === null || cursor === null || cursor.gain === null) {
            return;
        }
        const cx = plot.x(Number(cursor.text));
        const cy = plot.y(cursor.gain);
        marks.replaceChildren(
            svg("line", {class: "cursor", x1: cx, x2: cx, y1: plot.top, y2: plot.bottom}),
            svg("line", {class: "cursor", x1: plot.left, x2: plot.right, y1: cy, y2: cy}),
            svg("circle", {class: "cursor-point", cx, cy, r: 5}));
        if (tell) {
            say(readout, readoutText());
        }
    }

    // "f kHz: gain g (d dB)" for the frequency named.
    function readoutText() {
        return cursor.text + " kHz: gain " + cursor.gain + " (" + decibels(cursor.gain).toFixed(2) + " dB)";
    }

    function hideCursor() {
        const marks = $("curve-cursor");
        if (marks !== null) {
            marks.replaceChildren();
        }
    }

    // Adds the frequency named, once its gain is known.
    let addWhenKnown = false;
    function addNamed() {
        if (cursor === null || cursor.text !== gainWanted) {
            addWhenKnown = gainWanted !== null;
            return;
        }
        addWhenKnown = false;
        if (cursor.gain === null) {
            return;
        }
        if (held !== null) {
            say(readout, cursor.text + " kHz: gain " + cursor.gain + ". A long text is held, so it is not added;" +
                " Clear it to enter frequencies.");
            return;
        }
        const value = input.value;
        input.value = value + (value === "" || /\s$/.test(value) ? "" : "\n") + cursor.text + "\n";
        compute();
        say(readout, readoutText() + ", added to the input.");
    }

    function fractionAt(event) {
        const r = curveBox.getBoundingClientRect();
        const px = ((event.clientX - r.left) * drawnWidth) / r.width;
        return (px - plot.left) / (plot.right - plot.left);
    }

    curveBox.addEventListener("pointermove", (event) => {
        if (plot !== null) {
            pointTo(fractionAt(event));
        }
    });
    curveBox.addEventListener("pointerdown", (event) => {
        if (plot !== null) {
            pointTo(fractionAt(event));
        }
    });
    curveBox.addEventListener("pointerleave", (event) => {
        if (event.pointerType === "mouse" && document.activeElement !== curveBox) {
            hideCursor();
        }
    });
    curveBox.addEventListener("click", (event) => {
        if (plot !== null) {
            const fraction = fractionAt(event);
            if (fraction >= 0 && fraction <= 1) {
                addNamed();
            }
        }
    });
    curveBox.addEventListener("focus", () => pointTo(cursorAt, true));
    curveBox.addEventListener("blur", hideCursor);
    curveBox.addEventListener("keydown", (event) => {
        const step = event.shiftKey ? 10 * CURSOR_KEY_STEP : CURSOR_KEY_STEP;
        const moves = {ArrowLeft: cursorAt - step, ArrowRight: cursorAt + step, ArrowDown: cursorAt - step,
                       ArrowUp: cursorAt + step, Home: 0, End: 1};
        if (event.key in moves) {
            event.preventDefault();
            pointTo(moves[event.key], true);
        } else if (event.key === "Enter" && !event.ctrlKey && !event.metaKey) {
            event.preventDefault();
            readout.setAttribute("aria-live", "polite");
            addNamed();
        }
    });

    // Where the failed text stands: its line and column under the message,
    // and the text itself selected in the text area, unless the text area
    // has the focus (a selection there would be typed over) and the run was
    // not asked for by Ctrl+Enter. A held text's view opens at its line.
    const errorPlace = $("error-place");
    function showFailure() {
        const failure = result.failure;
        errorPlace.hidden = failure === null;
        if (failure === null) {
            return;
        }
        $("error-where").textContent = "Line " + failure.line.toLocaleString("en") + ", column " +
                                       failure.column.toLocaleString("en") + " of the text.";
        $("select-failure").textContent = held === null ? "Select it" : "Show the line";
        if (held === null && (result.select || document.activeElement !== input)) {
            selectFailure(false);
        }
    }

    function selectFailure(focus) {
        const failure = result.failure;
        if (failure === null) {
            return;
        }
        if (held !== null) {
            view.hidden = false;
            showInput.textContent = "Hide the text";
            showInput.setAttribute("aria-expanded", "true");
            askLines(Math.max(0, failure.line - 1));
            return;
        }
        if (input.value !== result.text) {
            return; // the text has changed since
        }
        if (focus) {
            input.focus();
        }
        input.setSelectionRange(failure.start, failure.end);
    }
    $("select-failure").addEventListener("click", () => selectFailure(true));

    // A sweep fills the input with its frequencies and runs them; a field
    // that cannot make one is refused beside the fields, with nothing changed.
    const sweepFields = {from: $("sweep-from"), to: $("sweep-to"), points: $("sweep-points")};
    const sweepScale = $("sweep-scale");
    const sweepMessage = $("sweep-message");
    const MOST_POINTS = 1000000;
    // A number as the program reads it, and nothing else.
    const NUMBER = /^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$/;
    let sweepRequest = 0;

    function sweepRefusal(from, to, points, scale) {
        for (const [name, text] of [["From", from], ["To", to]]) {
            if (!NUMBER.test(text)) {
                return name + ": \"" + text + "\" is not a number; write it as 0.01, 2.5 or 1e3.";
            }
            if (!Number.isFinite(Number(text))) {
                return name + ": " + text + " is out of range.";
            }
        }
        if (!/^[0-9]+$/.test(points) || Number(points) < 2 || Number(points) > MOST_POINTS) {
            return "Points: a whole number from 2 to " + MOST_POINTS.toLocaleString("en") + ".";
        }
        if (!(Number(to) > Number(from))) {
            return "To must be above From.";
        }
        if (scale === "log" && !(Number(from) > 0)) {
            return "A log sweep starts above 0 kHz; a linear one can start at 0.";
        }
        return "";
    }

    function fillSweep() {
        const from = sweepFields.from.value.trim();
        const to = sweepFields.to.value.trim();
        const points = sweepFields.points.value.trim();
        const refusal = sweepRefusal(from, to, points, sweepScale.value);
        say(sweepMessage, refusal);
        if (refusal !== "") {
            return;
        }
        keepInLink();
        requests += 1;
        sweepRequest = requests;
        worker.postMessage({kind: "sweep", request: sweepRequest, from: Number(from), to: Number(to),
                            points: Number(points), scale: sweepScale.value, shownLines: SHOWN_LINES,
                            shownCharacters: SHOWN_CHARACTERS});
    }

    // A short sweep's text goes into the text area; a long one stays in the
    // worker, as a long paste does.
    function sweepArrived(message) {
        if (message.request !== sweepRequest) {
            return;
        }
        if (message.text !== null) {
            release();
            input.value = message.text;
            compute();
            return;
        }
        hold(null);
        describeHeld(message.lines, message.bytes);
    }
    $("sweep-fill").addEventListener("click", fillSweep);
    for (const field of Object.values(sweepFields)) {
        field.addEventListener("keydown", (event) => {
            if (event.key === "Enter" && !event.ctrlKey && !event.metaKey) {
                event.preventDefault();
                fillSweep();
            }
        });
        field.addEventListener("change", keepInLink);
    }
    sweepScale.addEventListener("change", keepInLink);

    // The address's fragment keeps the text (up to LINK_TEXT characters),
    // the two-digit switch, the curve's settings and the sweep's fields, so
    // that a reload or a link shows the same page. A fragment is never sent
    // to any server.
    const linkNote = $("link-note");
    const choices = {range: rangeChoice, gain: gainScale, spacing: sweepScale};
    let linkTimer = 0;

    function keepInLink() {
        clearTimeout(linkTimer);
        linkTimer = setTimeout(writeLink, 300);
    }

    function writeLink() {
        const params = new URLSearchParams();
        const text = held === null ? input.value : null;
        if (text !== null && text !== "" && text.length <= LINK_TEXT) {
            params.set("text", text);
        }
        if (twoDigits.checked) {
            params.set("digits", "2");
        }
        for (const [name, select] of Object.entries(choices)) {
            if (select.value !== select.options[0].value) {
                params.set(name, select.value);
            }
        }
        for (const [name, field] of Object.entries(sweepFields)) {
            if (field.value !== field.defaultValue) {
                params.set(name, field.value);
            }
        }
        const fragment = params.toString();
        history.replaceState(null, "", fragment === "" ? location.pathname + location.search : "#" + fragment);
        say(linkNote, text !== null && text.length <= LINK_TEXT
            ? "The page's address keeps this text and these settings, for a link or a reload."
            : "The page's address keeps the settings only: the text is longer than " +
              LINK_TEXT.toLocaleString("en") + " characters.");
    }

    // The fragment's settings, or null where it holds none of them (a link
    // to a place in the page, as the Table link is).
    const LINK_NAMES = ["text", "digits", ...Object.keys(choices), ...Object.keys(sweepFields)];
    function linkParams() {
        const params = new URLSearchParams(location.hash.slice(1));
        return LINK_NAMES.some((name) => params.has(name)) ? params : null;
    }

    function readLink(params) {
        release();
        input.value = params.get("text") || "";
        twoDigits.checked = params.get("digits") === "2";
        for (const [name, select] of Object.entries(choices)) {
            const wanted = params.get(name);
            const known = [...select.options].some((option) => option.value === wanted);
            select.value = known ? wanted : select.options[0].value;
        }
        for (const [name, field] of Object.entries(sweepFields)) {
            field.value = params.has(name) ? params.get(name) : field.defaultValue;
        }
    }
    window.addEventListener("hashchange", () => {
        const params = linkParams();
        if (params !== null) {
            readLink(params);
            compute();
        }
    });

    // The curve as a picture: an SVG file whose every element carries the
    // look the page's style sheet gives it, as attributes (which any SVG
    // reader takes), or a PNG of the curve's size drawn from it.
    const saveStatus = $("save-status");
    const LOOKS = ["fill", "stroke", "stroke-width", "stroke-dasharray", "font-family", "font-size",
                   "font-weight"];

    function curveFile() {
        const copy = curveBox.cloneNode(true);
        const drawn = [curveBox, ...curveBox.querySelectorAll("*")];
        const copied = [copy, ...copy.querySelectorAll("*")];
        drawn.forEach((element, k) => {
            if (element instanceof SVGGraphicsElement && element !== curveBox) {
                const look = getComputedStyle(element);
                for (const name of LOOKS) {
                    copied[k].setAttribute(name, look.getPropertyValue(name));
                }
                copied[k].removeAttribute("class");
            }
        });
        copy.querySelector("#curve-cursor")?.remove();
        for (const name of ["tabindex", "style", "aria-describedby", "class"]) {
            copy.removeAttribute(name);
        }
        copy.querySelector("desc").textContent = $("curve-caption").textContent;
        copy.insertBefore(svg("rect", {width: "100%", height: "100%", fill: "#ffffff"}),
                          copy.querySelector("desc").nextSibling);
        return '<?xml version="1.0" encoding="UTF-8"?>\n' + new XMLSerializer().serializeToString(copy) + "\n";
    }

    function saveSvg() {
        if (plot === null) {
            return;
        }
        save(new Blob([curveFile()], {type: "image/svg+xml"}), "freqresp-gain.svg");
        say(saveStatus, "Saved the curve as freqresp-gain.svg.");
    }

    function savePng() {
        if (plot === null) {
            return;
        }
        const width = Number(curveBox.getAttribute("width"));
        const height = Number(curveBox.getAttribute("height"));
        const image = new Image();
        image.onload = () => {
            const canvas = document.createElement("canvas");
            canvas.width = width;
            canvas.height = height;
            canvas.getContext("2d").drawImage(image, 0, 0, width, height);
            canvas.toBlob((blob) => {
                if (blob === null) {
                    say(saveStatus, "Could not make the PNG; Save SVG gives the curve.");
                    return;
                }
                save(blob, "freqresp-gain.png");
                say(saveStatus, "Saved the curve as freqresp-gain.png.");
            }, "image/png");
        };
        image.onerror = () => say(saveStatus, "Could not make the PNG; Save SVG gives the curve.");
        image.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(curveFile());
    }
    $("save-svg").addEventListener("click", saveSvg);
    $("save-png").addEventListener("click", savePng);

    // A file for the user, from a Blob.
    function save(blob, name) {
        const url = URL.createObjectURL(blob);
        const link = document.createElement("a");
        link.href = url;
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
    }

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
            save(blob, name);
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
    twoDigits.addEventListener("change", () => compute());
    $("cancel").addEventListener("click", stop);
    // Ctrl+Enter computes again and Escape stops a run, wherever the focus is.
    document.addEventListener("keydown", (event) => {
        if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            compute(true);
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

    const linked = linkParams();
    if (linked !== null) {
        readLink(linked);
    }
    // The served form keeps working offline once opened from a server, and
    // asks at every opening whether the server has a newer build (offline the
    // question fails, and the kept build serves).
    if ($("module-base64") === null && "serviceWorker" in navigator && location.protocol.startsWith("http")) {
        navigator.serviceWorker.register("service-worker.js", {updateViaCache: "none"})
            .then((registration) => registration.update())
            .catch(() => {});
    }
    if (worker !== null) {
        moduleBytes()
            .then((bytes) => worker.postMessage({kind: "module", bytes}, [bytes]))
            .catch((error) => fail(error.message));
    }
})();
