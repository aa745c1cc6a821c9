// Opening a file of frequencies: the file chooser (#open-file) or a file
// dropped anywhere on the page. Its text goes the way of a paste: into the
// text area when it is short enough to show, else held by the worker.
import {$, say} from "./dom.js";
import {compute, hold, release, tooLong} from "./run.js";
import {state} from "./state.js";

async function openFile(file) {
    const text = await file.text();
    state.pasted = false;
    if (tooLong(text)) {
        hold(text);
    } else {
        release();
        $("input").value = text;
        compute();
    }
    say($("open-file-note"), "Opened " + file.name + ".");
}

const hasFiles = (event) => event.dataTransfer !== null && [...event.dataTransfer.types].includes("Files");

export function initOpenFile() {
    const chooser = $("open-file");
    chooser.addEventListener("change", () => {
        if (chooser.files.length > 0) {
            openFile(chooser.files[0]);
        }
    });
    // Capturing, so that a file dropped on the text area is opened, not
    // inserted by name or opened by the browser in place of the page.
    document.addEventListener("dragover", (event) => {
        if (hasFiles(event)) {
            event.preventDefault();
            event.dataTransfer.dropEffect = "copy";
        }
    }, true);
    document.addEventListener("drop", (event) => {
        if (hasFiles(event) && event.dataTransfer.files.length > 0) {
            event.preventDefault();
            event.stopPropagation();
            openFile(event.dataTransfer.files[0]);
        }
    }, true);
}
