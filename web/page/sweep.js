// A sweep fills the input with its frequencies and runs them; a field that
// cannot make one is refused beside the fields, with nothing changed. A
// short sweep's text goes into the text area; a long one stays in the
// worker, as a long paste does.
import {REQUEST} from "../protocol.js";
import {request} from "./client.js";
import {$, say} from "./dom.js";
import {keepInLink} from "./link.js";
import {SHOWN_CHARACTERS, SHOWN_LINES, compute, describeHeld, hold, release} from "./run.js";

const MOST_POINTS = 1000000;
// A number as the program reads it, and nothing else.
const NUMBER = /^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$/;
const FIELDS = ["sweep-from", "sweep-to", "sweep-points"];

export function sweepRefusal(from, to, points, scale) {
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
    const [from, to, points] = FIELDS.map((id) => $(id).value.trim());
    const scale = $("sweep-scale").value;
    const refusal = sweepRefusal(from, to, points, scale);
    say($("sweep-message"), refusal);
    if (refusal !== "") {
        return;
    }
    keepInLink();
    request("sweep", REQUEST.sweep, {from: Number(from), to: Number(to), points: Number(points), scale,
                                     shownLines: SHOWN_LINES, shownCharacters: SHOWN_CHARACTERS}, sweepArrived);
}

function sweepArrived(message) {
    if (message.text === undefined) {
        say($("sweep-message"), "The sweep could not be made: " + message.message);
        return;
    }
    if (message.text !== null) {
        release();
        $("input").value = message.text;
        compute();
        return;
    }
    hold(null);
    describeHeld(message.lines, message.bytes);
}

export function initSweep() {
    $("sweep-fill").addEventListener("click", fillSweep);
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
