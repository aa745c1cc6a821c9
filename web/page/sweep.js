// A sweep fills the input with its frequencies and runs them; fields that
// cannot make one are refused beside them, with nothing changed. A
// short sweep's text goes into the text area; a long one stays in the
// worker, as a long paste does.
import {REQUEST} from "../protocol.js";
import {request} from "./client.js";
import {$, say} from "./dom.js";
import {keepInLink} from "./link.js";
import {SHOWN_CHARACTERS, SHOWN_LINES, compute, describeHeld, hold, release} from "./run.js";
import {state} from "./state.js";

const FIELDS = ["sweep-from", "sweep-to", "sweep-points"];

function fillSweep() {
    const [from, to, points] = FIELDS.map((id) => $(id).value.trim());
    keepInLink();
    request("sweep", REQUEST.sweep, {from, to, points, scale: $("sweep-scale").value,
                                     shownLines: SHOWN_LINES, shownCharacters: SHOWN_CHARACTERS}, sweepArrived);
}

// The fields are read by the program's own reader, in the worker.
function sweepArrived(message) {
    if (message.refusal !== undefined) {
        say($("sweep-message"), message.refusal);
        return;
    }
    if (message.text === undefined) {
        say($("sweep-message"), "The sweep could not be made: " + message.message);
        return;
    }
    say($("sweep-message"), "");
    // A linear sweep is drawn on a linear frequency axis, a log one on a log axis.
    $("freq-scale").value = $("sweep-scale").value;
    // What the sweep replaces, for "Restore the text": the text area's text
    // (a held text is not kept twice).
    const before = state.held === null ? $("input").value : "";
    $("restore-box").hidden = before === "";
    replaced = before;
    if (message.text !== null) {
        release();
        replaceText(message.text);
        return;
    }
    hold(null);
    describeHeld(message.lines, message.bytes);
}

let replaced = "";
let replacing = false;

// Puts a text in the text area as an edit of it, so that Ctrl+Z there brings
// back the text before; its input event starts the run.
function replaceText(text) {
    const input = $("input");
    input.focus();
    input.select();
    replacing = true;
    const edited = document.execCommand("insertText", false, text);
    replacing = false;
    if (!edited || input.value !== text) {
        input.value = text;
        compute();
    }
}

function restore() {
    $("restore-box").hidden = true;
    release();
    replaceText(replaced);
}

export function initSweep() {
    $("sweep-fill").addEventListener("click", fillSweep);
    $("restore-text").addEventListener("click", restore);
    // Once the text is edited, the text before the sweep is Ctrl+Z's to bring back.
    $("input").addEventListener("input", () => {
        if (!replacing) {
            $("restore-box").hidden = true;
        }
    });
    for (const id of FIELDS) {
        const field = $(id);
        field.addEventListener("keydown", (event) => {
            if (event.key === "Enter" && !event.ctrlKey && !event.metaKey) {
                event.preventDefault();
                fillSweep();
            }
        });
        field.addEventListener("change", keepInLink);
    }
    $("sweep-scale").addEventListener("change", keepInLink);
}
