// Opening a file of frequencies: the file chooser (#open-file) or a file
// dropped anywhere on the page. A short one's text goes the way of a paste,
// into the text area; a longer one is held by the worker as the file
// itself, which it reads a slice at a time (a file of any size, its bytes as
// the console program reads them).
import {$, say} from "./dom.js";
import {SHOWN_CHARACTERS, compute, hold, release, tooLong} from "./run.js";
import {state} from "./state.js";

// A file of more bytes than this is not read here at all (a character of
// the text area takes at most 4 bytes).
const READ_HERE_BYTES = 4 * SHOWN_CHARACTERS;

async function openFile(file) {
    state.pasted = false;
    const text = file.size <= READ_HERE_BYTES ? await file.text() : null;
    if (text === null || tooLong(text)) {
        hold(null, file);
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
