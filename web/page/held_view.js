// A view of the held text, a window of its lines at a time, from the worker.
import {REQUEST} from "../protocol.js";
import {request} from "./client.js";
import {$} from "./dom.js";
import {state} from "./state.js";

// Lines of a held text shown at a time.
const VIEW_LINES = 500;
let viewFrom = 0;

export function hideView() {
    $("input-view").hidden = true;
    const button = $("show-input");
    button.textContent = "Show the text";
    button.setAttribute("aria-expanded", "false");
}

// Opens the view at a line (from 0).
export function openView(from) {
    $("input-view").hidden = false;
    const button = $("show-input");
    button.textContent = "Hide the text";
    button.setAttribute("aria-expanded", "true");
    askLines(from);
}

function askLines(from) {
    request("lines", REQUEST.lines, {from, count: VIEW_LINES}, showLines);
}

function showLines(message) {
    if (state.held === null || $("input-view").hidden) {
        return;
    }
    viewFrom = message.from;
    const last = message.from + message.lines.length;
    $("view-numbers").textContent = message.lines.map((_, k) => (message.from + k + 1).toLocaleString("en")).join("\n");
    $("view-lines").replaceChildren(...markedLines(message.from, message.lines));
    $("view-range").textContent = message.lines.length === 0
        ? "The text is empty."
        : "Lines " + (message.from + 1).toLocaleString("en") + "–" + last.toLocaleString("en") + " of " +
          message.total.toLocaleString("en") + " (a line cut at " + message.width + " characters ends in ...).";
    $("view-earlier").disabled = message.from === 0;
    $("view-later").disabled = last >= message.total;
}

// The lines as text, with the failed text of the result marked on its line
// (their numbers stand beside them, in a column of their own).
function markedLines(from, lines) {
    const failure = state.result.failure;
    const at = failure === null ? -1 : failure.line - 1 - from;
    const start = failure === null ? 0 : failure.column - 1;
    if (at < 0 || at >= lines.length || start >= lines[at].length) {
        return [lines.join("\n")];
    }
    const line = lines[at];
    const mark = document.createElement("mark");
    mark.textContent = line.slice(start, start + failure.end - failure.start);
    const before = lines.slice(0, at).concat(line.slice(0, start)).join("\n");
    const after = [line.slice(start + mark.textContent.length)].concat(lines.slice(at + 1)).join("\n");
    return [before, mark, after];
}

export function initHeldView() {
    $("show-input").addEventListener("click", () => {
        if (!$("input-view").hidden) {
            hideView();
            return;
        }
        $("view-lines").textContent = "";
        $("view-range").textContent = "";
        openView(0);
    });
    $("view-earlier").addEventListener("click", () => askLines(Math.max(0, viewFrom - VIEW_LINES)));
    $("view-later").addEventListener("click", () => askLines(viewFrom + VIEW_LINES));
}
