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
    $("view-lines").replaceChildren(...numberedLines(message.from, message.lines));
    $("view-range").textContent = message.lines.length === 0
        ? "The text is empty."
        : "Lines " + (message.from + 1).toLocaleString("en") + "–" + last.toLocaleString("en") + " of " +
          message.total.toLocaleString("en") + " (a line cut at " + message.width + " characters ends in ...).";
    $("view-earlier").disabled = message.from === 0;
    $("view-later").disabled = last >= message.total;
}

// The lines, each numbered (by the style sheet, from data-line: the numbers
// are not part of the text), and the failed text of the result marked on
// its line.
function numberedLines(from, lines) {
    const failure = state.result.failure;
    return lines.flatMap((text, k) => {
        const line = document.createElement("span");
        line.dataset.line = (from + k + 1).toLocaleString("en");
        const start = failure === null ? -1 : failure.column - 1;
        if (failure !== null && failure.line === from + k + 1 && start < text.length) {
            const mark = document.createElement("mark");
            mark.textContent = text.slice(start, start + failure.end - failure.start);
            line.append(text.slice(0, start), mark, text.slice(start + mark.textContent.length));
        } else {
            line.textContent = text;
        }
        return k + 1 < lines.length ? [line, "\n"] : [line];
    });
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
