// The page: hands the text area's text to the worker, which runs the program's
// module, and shows what comes back. Whatever the user enters reaches the
// document only as text (textContent and attribute values of our own
// numbers), never as markup.
"use strict";

(() => {
    // The rows the table and the curve show; the output, Copy and Download
    // always hold every value.
    const TABLE_ROWS = 3000;
    // From this many characters of input on, the progress bar shows at once;
    // below it, only once a run has taken SHOW_PROGRESS_MS.
    const BIG_INPUT = 1 << 20;
    const SHOW_PROGRESS_MS = 150;
    // A text area or a block of text lays out every line it holds, and for
    // hundreds of thousands of lines that holds up the page: a text of more
    // lines or characters than these is held out of view (the output then
    // given only through Copy and Download).
    const SHOWN_LINES = 30000;
    const SHOWN_CHARACTERS = 1 << 20;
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
    const cancel = $("cancel");
    const tableBody = $("table-body");
    const tableNote = $("table-note");
    const copyStatus = $("copy-status");
    const bigInput = $("big-input");
    const outputNote = $("output-note");

    let ready = false;
    let runId = 0;
    let run = null; // {id, text, chunks, started, timer}
    let result = {text: "", output: "", values: 0, error: ""};
    let curve = null; // {rows, minimum} from the worker
    let showLong = false; // a long input is in view, as asked for
    const actions = ["copy", "download-txt", "download-csv"].map($);

    function setState(state) {
        document.body.dataset.state = state;
    }

    function lineCount(text, stop) {
        let count = 1;
        for (let at = text.indexOf("\n"); at >= 0 && count <= stop; at = text.indexOf("\n", at + 1)) {
            count++;
        }
        return count;
    }

    function tooLongToShow(text) {
        return text.length > SHOWN_CHARACTERS || lineCount(text, SHOWN_LINES) > SHOWN_LINES;
    }

    // A long text stays in the text area but out of view, with a note in its
    // place; "Show the text" brings it back.
    function holdInput() {
        const text = input.value;
        if (!tooLongToShow(text)) {
            showLong = false;
        }
        const held = !showLong && tooLongToShow(text);
        if (held) {
            $("big-input-note").textContent =
                "A long text: " + plural(lineCount(text, Infinity), "line", "lines") + ", " +
                (new TextEncoder().encode(text).length / 1e6).toFixed(1) +
                " MB. It is held out of view, as showing it would hold up the page for a while.";
        }
        if (held !== input.hidden) {
            input.hidden = held;
            bigInput.hidden = !held;
        }
    }

    function plural(count, one, many) {
        return count.toLocaleString("en") + " " + (count === 1 ? one : many);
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
    }

    let worker = null;
    try {
        worker = makeWorker();
        worker.onmessage = (event) => receive(event.data);
        worker.onerror = (event) => fail(event.message || "the worker stopped");
    } catch (error) {
        fail(error.message);
    }

    // A new run over the text area's text; any run before it is dropped.
    function compute() {
        if (run !== null) {
            worker.postMessage({kind: "cancel", id: run.id});
            clearTimeout(run.timer);
        }
        if (!ready) {
            run = null;
            return; // the run starts once the module is ready
        }
        const text = input.value;
        holdInput();
        runId += 1;
        run = {id: runId, text, chunks: [], values: 0, started: performance.now(), timer: 0};
        setState("busy");
        status.textContent = "Computing…";
        progress.value = 0;
        if (text.length >= BIG_INPUT) {
            progressBox.hidden = false;
        } else {
            run.timer = setTimeout(() => (progressBox.hidden = false), SHOW_PROGRESS_MS);
        }
        worker.postMessage({kind: "run", id: run.id, text, digits: twoDigits.checked ? 2 : 3});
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
        if (run === null || message.id !== run.id) {
            return; // a run already given up
        }
        if (message.kind === "failed") {
            // Not the console's failure (that is a message in #error): the
            // page itself could not go on, for want of memory say.
            clearTimeout(run.timer);
            run = null;
            progressBox.hidden = true;
            status.textContent = "The page could not compute this text: " + message.message;
            setState("failed");
            return;
        }
        run.chunks.push(message.output);
        run.values = message.values;
        if (message.kind === "progress") {
            progress.value = message.size === 0 ? 1 : message.consumed / message.size;
            status.textContent = "Computing… " + plural(message.values, "value", "values") + " so far";
            return;
        }
        finish(message.error);
    }

    function finish(error) {
        clearTimeout(run.timer);
        const now = performance.now();
        const seconds = (now - run.started) / 1000;
        // For timing from outside (bench/page_speed.py): the run up to its
        // result's arrival, before the page shows it.
        performance.measure("freqresp run", {start: run.started, end: now});
        result = {text: run.text, output: run.chunks.join(""), values: run.values, error};
        run = null;
        progressBox.hidden = true;
        const held = tooLongToShow(result.output);
        outputBox.hidden = held;
        outputNote.hidden = !held;
        outputNote.textContent = held
            ? "The output, " + plural(3 * result.values, "line", "lines") + ", is too long to show here: " +
              "Copy or Download it. The table shows its first values."
            : "";
        outputBox.textContent = result.output;
        copyStatus.textContent = "";
        errorBox.textContent = result.error;
        const tokens = frequencyTexts(result.text, Math.min(result.values, TABLE_ROWS));
        showTable(tokens);
        drawCurve(tokens);
        for (const button of actions) {
            button.disabled = result.values === 0;
        }
        status.textContent =
            plural(result.values, "value", "values") +
            (result.error === "" ? "" : " before the failure") +
            (result.values >= 10000 ? " in " + seconds.toFixed(2) + " s" : "") +
            ".";
        setState("done");
    }

    function stop() {
        if (run === null) {
            return;
        }
        worker.postMessage({kind: "cancel", id: run.id});
        clearTimeout(run.timer);
        status.textContent = "Cancelled after " + plural(run.values, "value", "values") + ".";
        run = null;
        progressBox.hidden = true;
        setState("cancelled");
    }

    // The text of each of the first count numbers of text, as the program
    // reads them: white space (TAB, LF, VT, FF, CR, SPACE) skipped, then a
    // sign, digits with at most one point, and an exponent after a mantissa
    // digit. Only numbers the program has read are asked for, so each one
    // matches.
    function frequencyTexts(text, count) {
        const number = /[\t\n\v\f\r ]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)/y;
        const texts = [];
        while (texts.length < count) {
            const match = number.exec(text);
            if (match === null) {
                break;
            }
            texts.push(match[1]);
        }
        return texts;
    }

    // The three lines of value i of the output, from the line ends.
    function* valueLines(output, count) {
        let at = 0;
        for (let i = 0; i < count; i++) {
            const fields = [];
            for (let k = 0; k < 3; k++) {
                const end = output.indexOf("\n", at);
                fields.push(output.slice(at, end));
                at = end + 1;
            }
            yield fields;
        }
    }

    function showTable(tokens) {
        const rows = document.createDocumentFragment();
        let i = 0;
        for (const fields of valueLines(result.output, tokens.length)) {
            const row = document.createElement("tr");
            for (const text of [tokens[i], ...fields]) {
                const cell = document.createElement("td");
                cell.textContent = text;
                row.appendChild(cell);
            }
            rows.appendChild(row);
            i++;
        }
        tableBody.replaceChildren(rows);
        if (result.values > tokens.length) {
            tableNote.textContent =
                "The first " + plural(tokens.length, "value", "values") + " of " +
                result.values.toLocaleString("en") + "; Copy and Download hold all of them.";
        } else {
            tableNote.textContent = plural(result.values, "value", "values") + ".";
        }
    }

    // The gain curve: log frequency axis, gain in dB, the entered
    // frequencies (those in the table, within the axis) marked.
    const SVG = "http://www.w3.org/2000/svg";
    const plot = {left: 70, right: 880, top: 20, bottom: 370};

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

    function drawCurve(tokens) {
        const root = $("curve");
        for (const old of root.querySelectorAll("g")) {
            old.remove();
        }
        if (curve === null) {
            return;
        }
        const dbOf = (gain) => 20 * Math.log10(Number(gain));
        const lowDb = dbOf(curve.minimum[1]);
        const maxDb = Math.max(...curve.rows.map(([, gain]) => dbOf(gain)));
        const yFrom = Math.floor(lowDb) - 2;
        const yTo = Math.max(1, Math.ceil(maxDb) + 1);
        const decades = Math.log10(CURVE_TO / CURVE_FROM);
        const x = (f) =>
            plot.left + ((plot.right - plot.left) * Math.log10(f / CURVE_FROM)) / decades;
        const y = (db) => plot.bottom - ((plot.bottom - plot.top) * (db - yFrom)) / (yTo - yFrom);

        const grid = svg("g", {});
        for (let decade = CURVE_FROM; decade <= CURVE_TO * 1.0001; decade *= 10) {
            for (let k = 1; k < 10 && decade * k <= CURVE_TO * 1.0001; k++) {
                const at = x(decade * k);
                grid.appendChild(svg("line", {class: "grid", x1: at, x2: at, y1: plot.top, y2: plot.bottom}));
            }
            const at = x(decade);
            grid.appendChild(svg("text", {x: at, y: plot.bottom + 20, "text-anchor": "middle"},
                                 String(Number(decade.toPrecision(1)))));
        }
        for (let db = Math.ceil(yFrom / 5) * 5; db <= yTo; db += 5) {
            grid.appendChild(svg("line", {class: "grid", x1: plot.left, x2: plot.right, y1: y(db), y2: y(db)}));
            grid.appendChild(svg("text", {x: plot.left - 8, y: y(db) + 5, "text-anchor": "end"}, String(db)));
        }
        grid.appendChild(svg("rect", {class: "axis", x: plot.left, y: plot.top, width: plot.right - plot.left,
                                      height: plot.bottom - plot.top, fill: "none"}));
        grid.appendChild(svg("text", {x: (plot.left + plot.right) / 2, y: plot.bottom + 44, "text-anchor": "middle"},
                             "frequency (kHz)"));
        grid.appendChild(svg("text", {x: 18, y: (plot.top + plot.bottom) / 2, "text-anchor": "middle",
                                      transform: "rotate(-90 18 " + (plot.top + plot.bottom) / 2 + ")"},
                             "gain (dB)"));
        root.appendChild(grid);

        const path = curve.rows
            .map(([f, gain], i) => (i === 0 ? "M" : "L") + x(Number(f)).toFixed(2) + " " + y(dbOf(gain)).toFixed(2))
            .join(" ");
        const line = svg("g", {});
        line.appendChild(svg("path", {class: "response", d: path}));
        root.appendChild(line);

        const marks = svg("g", {id: "curve-entered"});
        let shown = 0;
        let i = 0;
        for (const fields of valueLines(result.output, tokens.length)) {
            const f = Math.abs(Number(tokens[i++]));
            if (f >= CURVE_FROM && f <= CURVE_TO) {
                const mark = svg("circle", {class: "entered", cx: x(f).toFixed(2), cy: y(dbOf(fields[2])).toFixed(2), r: 4});
                mark.appendChild(svg("title", {}, tokens[i - 1] + " kHz: gain " + fields[2]));
                marks.appendChild(mark);
                shown++;
            }
        }
        root.appendChild(marks);

        const [lowF, lowGain] = curve.minimum;
        const minimum = svg("g", {});
        const mx = x(Number(lowF));
        const my = y(lowDb);
        minimum.appendChild(svg("circle", {class: "minimum", cx: mx, cy: my, r: 6}));
        const right = (mx - plot.left) / (plot.right - plot.left) > 0.55;
        minimum.appendChild(svg("text", {id: "curve-minimum", class: "minimum-label", x: mx + (right ? -14 : 14), y: my + 5,
                                         "text-anchor": right ? "end" : "start"},
                                "minimum: " + lowGain + " at " + lowF + " kHz (" + lowDb.toFixed(2) + " dB)"));
        root.appendChild(minimum);

        const outside = tokens.length - shown;
        $("curve-caption").textContent =
            "Gain of the divider, " + CURVE_FROM + " to " + CURVE_TO + " kHz; minimum " + lowGain + " at " +
            lowF + " kHz (" + lowDb.toFixed(2) + " dB)" +
            (tokens.length === 0 ? "." : "; dots: " + plural(shown, "entered frequency", "entered frequencies") +
             (outside > 0 ? " (" + outside.toLocaleString("en") + " outside the axis)" : "") +
             (result.values > tokens.length ? ", of the first " + tokens.length.toLocaleString("en") : "") + ".");
    }

    function csvText() {
        const tokens = frequencyTexts(result.text, result.values);
        const lines = ["f_kHz,num_mag_sq,den_mag_sq,gain"];
        let i = 0;
        for (const fields of valueLines(result.output, result.values)) {
            lines.push(tokens[i++] + "," + fields.join(","));
        }
        return lines.join("\n") + "\n";
    }

    function download(name, text, type) {
        const url = URL.createObjectURL(new Blob([text], {type}));
        const link = document.createElement("a");
        link.href = url;
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
    }

    async function copy() {
        try {
            await navigator.clipboard.writeText(result.output);
        } catch {
            // No clipboard access (a page from file://, say): through a selection.
            const scratch = document.createElement("textarea");
            scratch.value = result.output;
            scratch.setAttribute("readonly", "");
            scratch.style.position = "fixed";
            scratch.style.opacity = "0";
            document.body.appendChild(scratch);
            scratch.select();
            const copied = document.execCommand("copy");
            scratch.remove();
            if (!copied) {
                copyStatus.textContent = "Could not copy; select the output and copy it yourself.";
                return;
            }
        }
        copyStatus.textContent = "Copied " + plural(result.values, "value", "values") + ".";
    }

    // A long paste goes into the text area's value, not through its editing,
    // which would lay the text out first.
    input.addEventListener("paste", (event) => {
        const pasted = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
        if (!tooLongToShow(pasted)) {
            return;
        }
        event.preventDefault();
        // Out of view first: a text area in view takes longer to take a text.
        input.hidden = true;
        bigInput.hidden = false;
        input.setRangeText(pasted.replace(/\r\n?/g, "\n"), input.selectionStart, input.selectionEnd, "end");
        compute();
    });
    input.addEventListener("input", compute);
    $("show-input").addEventListener("click", () => {
        showLong = true;
        input.hidden = false;
        bigInput.hidden = true;
        input.focus();
    });
    $("clear-input").addEventListener("click", () => {
        input.value = "";
        input.hidden = false;
        bigInput.hidden = true;
        input.focus();
        compute();
    });
    input.addEventListener("keydown", (event) => {
        if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            compute();
        }
    });
    twoDigits.addEventListener("change", compute);
    cancel.addEventListener("click", stop);
    document.addEventListener("keydown", (event) => {
        if (event.key === "Escape" && run !== null) {
            stop();
        }
    });
    actions[0].addEventListener("click", copy);
    actions[1].addEventListener("click", () => download("freqresp.txt", result.output, "text/plain"));
    actions[2].addEventListener("click", () => download("freqresp.csv", csvText(), "text/csv"));
    for (const button of actions) {
        button.disabled = true;
    }

    if (worker !== null) {
        moduleBytes()
            .then((bytes) => worker.postMessage({kind: "module", bytes}, [bytes]))
            .catch((error) => fail(error.message));
    }
})();
