// The page: hands the text to the worker, which runs the program's module
// and keeps the whole result, and shows what comes back: the first rows, the
// first lines of the output, the message and the curve. Nothing of a size
// that grows with the input is handled here at once: a long text goes from
// the clipboard to the worker, the output stays there, and Copy and Download
// take it from there. This module wires the others together.
import {REPLY, REQUEST} from "../protocol.js";
import {connect, request} from "./client.js";
import {initComponents} from "./components.js";
import {initCurve} from "./curve.js";
import {initFigures, refreshFigures} from "./figures.js";
import {$} from "./dom.js";
import {initExport} from "./export.js";
import {initFailure} from "./failure.js";
import {initGestures} from "./gestures_view.js";
import {initHeldView} from "./held_view.js";
import {initInput} from "./input.js";
import {initLink} from "./link.js";
import {initOpenFile} from "./open_file.js";
import {initZoom} from "./zoom_view.js";
import {initReadout} from "./readout.js";
import {compute} from "./run.js";
import {state} from "./state.js";
import {initSweep} from "./sweep.js";
import {initTable} from "./table.js";
import {render} from "./view.js";

// The worker: from its file in the served form, from the embedded source in
// the single file (where nothing can be fetched from file://).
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
    state.status = {kind: "not-started", message,
                    servedFromDisk: $("module-base64") === null && location.protocol === "file:"};
    state.phase = "failed";
    render();
}

function ready(message) {
    if (message.kind !== REPLY.ready) {
        fail(message.message);
        return;
    }
    state.ready = true;
    state.linesPerValue = message.lines;
    state.defaultCurve = message.curve;
    state.shownCurve = message.curve;
    state.coefficients = message.coefficients;
    compute();
    refreshFigures();
}

let worker = null;
try {
    worker = makeWorker();
    worker.onerror = (event) => fail(event.message || "the worker stopped");
    connect(worker);
} catch (error) {
    fail(error.message);
}
initTable();
initComponents();
initFigures();
initHeldView();
initFailure();
initCurve();
initReadout();
initZoom();
initGestures();
initSweep();
initExport();
initInput();
initOpenFile();
initLink();
render();
// The served form keeps working offline once opened from a server, and asks
// at every opening whether the server has a newer build (offline the
// question fails, and the kept build serves).
if ($("module-base64") === null && "serviceWorker" in navigator && location.protocol.startsWith("http")) {
    navigator.serviceWorker.register("service-worker.js", {updateViaCache: "none"})
        .then((registration) => registration.update())
        .catch(() => {});
}
if (worker !== null) {
    moduleBytes()
        .then((bytes) => request("module", REQUEST.module, {bytes}, ready, [bytes]))
        .catch((error) => fail(error.message));
}
