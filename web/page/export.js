// The result and the curve out of the page: Copy, the two downloads (the
// whole result, from the worker), and the curve as SVG or PNG.
import {REPLY, REQUEST} from "../protocol.js";
import {request} from "./client.js";
import {downloadName} from "./components.js";
import {$, plural, save, say, svg} from "./dom.js";
import {state} from "./state.js";

// The worker keeps the last run that ended, which is the one shown but
// where a run ended just as it was given up.
const GONE = "The result shown is no longer held; Ctrl+Enter computes it again.";

// The whole result, from the worker, as a Blob (null when it is gone).
function exported(slot, format) {
    return new Promise((resolve) => {
        request(slot, REQUEST.export, {of: state.result.id, format},
                (message) => resolve(message.blob === undefined ? null : message.blob));
    });
}

// An output too big to hold (a long file's): written out again by the
// worker, from the file, into a file chosen in the browser's save dialog,
// where the browser has one; else what it would take, and the tool for it.
async function downloadStreamed(name, format) {
    const status = $("copy-status");
    const size = (state.result.outputBytes / 1e6).toFixed(1) + " MB";
    if (typeof window.showSaveFilePicker !== "function") {
        const file = state.held?.name ?? "frequencies.txt";
        say(status, "The output is " + size + (format === "csv" ? " before its CSV columns" : "") +
            ", too big for this page to hold, and this browser cannot write it straight into a file." +
            " The console program is the tool for it: freqresp < " + file + " > " + name);
        return;
    }
    let handle;
    try {
        handle = await window.showSaveFilePicker({
            suggestedName: name,
            types: [{description: format === "csv" ? "CSV" : "Text",
                     accept: format === "csv" ? {"text/csv": [".csv"]} : {"text/plain": [".txt"]}}],
        });
    } catch (error) {
        say(status, error && error.name === "AbortError" ? "Not saved." : "Could not save: " + error.message);
        return;
    }
    say(status, "Writing " + size + (format === "csv" ? " and the CSV columns" : "") + " into " + handle.name + "…");
    request("export-" + format, REQUEST.stream, {of: state.result.id, format, handle}, (message) => {
        if (message.kind === REPLY.failed) {
            say(status, "Could not write " + handle.name + ": " + message.message);
        } else if (message.bytes === null) {
            say(status, GONE);
        } else {
            say(status, "Saved " + (message.bytes / 1e6).toFixed(1) + " MB into " + handle.name + ".");
        }
    });
}

function download(name, format) {
    if (state.result.outputHeld === false) {
        downloadStreamed(name, format);
        return;
    }
    exported("export-" + format, format).then((blob) => {
        if (blob === null) {
            say($("copy-status"), GONE);
            return;
        }
        save(blob, name);
    });
}

// The most bytes Copy hands to the clipboard: the browser takes them in one
// piece on the page's thread (about 10 ms a megabyte here: 33 ms for the
// 3.7 MB of 100,000 values, 118 ms for 11 MB), which must not hold the page
// up longer than 100 ms.
const COPY_MOST = 5 * 1000 * 1000;

// A small output is here as text; a long one is handed to the clipboard
// as the worker's Blob, never made into one string on this thread.
async function copy() {
    const result = state.result;
    const status = $("copy-status");
    const values = result.values;
    if (result.outputHeld === false) {
        say(status, "The output is " + (result.outputBytes / 1e6).toFixed(1) + " MB, too big to copy;" +
            " Download .txt writes it into a file.");
        $("download-txt").focus();
        return;
    }
    if (result.outputBytes > COPY_MOST) {
        say(status, "The output is " + (result.outputBytes / 1e6).toFixed(1) + " MB, more than Copy hands to the" +
            " clipboard at once (" + COPY_MOST / 1e6 + " MB) without holding up the page; Download .txt holds it.");
        $("download-txt").focus();
        return;
    }
    if (result.shownValues < values) {
        let gone = false;
        try {
            const blob = exported("copy", "txt").then((b) => {
                gone = b === null;
                return gone ? Promise.reject(new Error(GONE)) : b;
            });
            await navigator.clipboard.write([new ClipboardItem({"text/plain": blob})]);
        } catch {
            say(status, gone ? GONE : "Could not copy; Download .txt holds the whole output.");
            return;
        }
        say(status, "Copied " + plural(values, "value", "values") + ".");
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
            say(status, "Could not copy; select the output and copy it yourself.");
            return;
        }
    }
    say(status, "Copied " + plural(values, "value", "values") + ".");
}

// The curve as a picture: an SVG file whose every element carries the look
// the page's style sheet gives it, as attributes (which any SVG reader
// takes), under the curve's title; or a PNG of twice its size drawn from it.
const LOOKS = ["fill", "stroke", "stroke-width", "stroke-dasharray", "stroke-linejoin", "paint-order", "font-family",
               "font-size", "font-weight"];

function curveFile() {
    const box = $("curve");
    const copied = box.cloneNode(true);
    const drawn = [box, ...box.querySelectorAll("*")];
    const copies = [copied, ...copied.querySelectorAll("*")];
    drawn.forEach((element, k) => {
        if (element instanceof SVGGraphicsElement && element !== box) {
            const look = getComputedStyle(element);
            for (const name of LOOKS) {
                copies[k].setAttribute(name, look.getPropertyValue(name));
            }
            copies[k].removeAttribute("class");
        }
    });
    copied.querySelector("#curve-cursor")?.remove();
    for (const name of ["tabindex", "style", "aria-describedby", "class"]) {
        copied.removeAttribute(name);
    }
    copied.querySelector("desc").textContent = $("curve-caption").textContent;
    // The curve under its title, on white.
    const width = Number(box.getAttribute("width"));
    const height = Number(box.getAttribute("height")) + TITLE_BAND;
    const drawing = svg("g", {transform: "translate(0 " + TITLE_BAND + ")"});
    for (const part of [...copied.children].filter((child) => child.localName === "g")) {
        drawing.appendChild(part);
    }
    copied.setAttribute("width", width);
    copied.setAttribute("height", height);
    copied.setAttribute("viewBox", "0 0 " + width + " " + height);
    copied.append(svg("rect", {width: "100%", height: "100%", fill: "#ffffff"}),
                  svg("text", {x: width / 2, y: 22, "text-anchor": "middle", "font-family": "system-ui, sans-serif",
                               "font-size": "16px", "font-weight": "bold", fill: "#1b1f24"}, curveTitle()),
                  drawing);
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + new XMLSerializer().serializeToString(copied) + "\n";
}

// The height of the saved picture's title above the curve, and the title:
// the caption's first part ("Gain of the divider, 0.01 to 100 kHz").
const TITLE_BAND = 32;

function curveTitle() {
    return $("curve-caption").textContent.split(";")[0];
}

function saveSvg() {
    if (state.plot === null) {
        return;
    }
    save(new Blob([curveFile()], {type: "image/svg+xml"}), "freqresp-gain.svg");
    say($("save-status"), "Saved the curve as freqresp-gain.svg.");
}

function savePng() {
    if (state.plot === null) {
        return;
    }
    const status = $("save-status");
    const box = $("curve");
    // Twice the size shown, for a sharp picture on a dense screen or paper.
    const width = 2 * Number(box.getAttribute("width"));
    const height = 2 * (Number(box.getAttribute("height")) + TITLE_BAND);
    const image = new Image();
    image.onload = () => {
        const canvas = document.createElement("canvas");
        canvas.width = width;
        canvas.height = height;
        canvas.getContext("2d").drawImage(image, 0, 0, width, height);
        canvas.toBlob((blob) => {
            if (blob === null) {
                say(status, "Could not make the PNG; Save SVG gives the curve.");
                return;
            }
            save(blob, "freqresp-gain.png");
            say(status, "Saved the curve as freqresp-gain.png.");
        }, "image/png");
    };
    image.onerror = () => say(status, "Could not make the PNG; Save SVG gives the curve.");
    image.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(curveFile());
}

export function initExport() {
    $("copy").addEventListener("click", copy);
    $("download-txt").addEventListener("click", () => download(downloadName("freqresp", "txt"), "txt"));
    $("download-csv").addEventListener("click", () => download(downloadName("freqresp", "csv"), "csv"));
    for (const id of ["copy", "download-txt", "download-csv"]) {
        $(id).disabled = true;
    }
    $("save-svg").addEventListener("click", saveSvg);
    $("save-png").addEventListener("click", savePng);
}
