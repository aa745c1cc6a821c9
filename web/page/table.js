// The table of the result's first rows, ROWS_PER_STEP at a time: a table
// lays out all its rows again when rows are added, so thousands at once
// would hold up the page (200 rows took 40 ms to lay out here). The first
// FIRST_ROWS come with the result, in steps of their own, the others as its
// box is scrolled towards its end: FIRST_ROWS more each time it comes near
// its end, a step a frame.
import {$, inSteps, plural} from "./dom.js";
import {state} from "./state.js";

const ROWS_PER_STEP = 50;
const FIRST_ROWS = 200;
let rowsMade = 0;
let rowsWanted = 0; // the rows asked for by scrolling

// The table for a new result: emptied with its first rows, then the rest of
// the first FIRST_ROWS, a step each.
export function tableSteps() {
    const steps = [showTable];
    for (let made = ROWS_PER_STEP; made < FIRST_ROWS; made += ROWS_PER_STEP) {
        steps.push(moreRows);
    }
    return steps;
}

function showTable() {
    inSteps("table", []); // the rows asked for by scrolling the table before
    const result = state.result;
    $("table-body").replaceChildren();
    rowsMade = 0;
    rowsWanted = 0;
    moreRows();
    const note = $("table-note");
    if (result.cancelled) {
        note.textContent = "Cancelled before the end of the text: no values are shown. Ctrl+Enter computes it again.";
    } else if (result.values > result.rows.length) {
        note.textContent = "The first " + plural(result.rows.length, "value", "values") + " of " +
                           result.values.toLocaleString("en") + "; Copy and Download hold all of them.";
    } else {
        note.textContent = plural(result.values, "value", "values") + ".";
    }
}

function moreRows() {
    const rows = state.result.rows;
    if (rowsMade >= rows.length) {
        return;
    }
    const made = document.createDocumentFragment();
    for (const fields of rows.slice(rowsMade, rowsMade + ROWS_PER_STEP)) {
        const row = document.createElement("tr");
        // The frequency, the program's lines, then dB and the phase (after
        // the frequency as read, which is not shown).
        const lines = state.linesPerValue;
        for (const k of [...Array(lines + 1).keys(), lines + 2, lines + 3]) {
            const cell = document.createElement("td");
            cell.textContent = fields[k];
            row.appendChild(cell);
        }
        made.appendChild(row);
    }
    rowsMade = Math.min(rows.length, rowsMade + ROWS_PER_STEP);
    $("table-body").appendChild(made);
}

// On paper, every row the table holds (its note says how many of the
// values they are): printing does not scroll the box.
function allRows() {
    while (rowsMade < state.result.rows.length) {
        moreRows();
    }
}

export function initTable() {
    window.addEventListener("beforeprint", allRows);
    matchMedia("print").addEventListener("change", (event) => {
        if (event.matches) {
            allRows();
        }
    });
    const box = $("table-box");
    box.addEventListener("scroll", () => {
        const rows = state.result.rows.length;
        if (rowsMade < rows && box.scrollTop + 2 * box.clientHeight >= box.scrollHeight) {
            rowsWanted = Math.min(rows, Math.max(rowsWanted, rowsMade) + FIRST_ROWS);
            inSteps("table", Array(Math.ceil((rowsWanted - rowsMade) / ROWS_PER_STEP)).fill(moreRows));
        }
    });
}
