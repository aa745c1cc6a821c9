// What a run's values are, from the module's lists of where each value's
// text stands and the double it was read as (program.js takeValues): the
// texts of the first values, for the table, where the values lie, for the
// curve's axis, and each value's text again for the CSV. The texts before a
// failed one are numbers and white space, all ASCII, so a byte offset in
// the text is also an index into the page's string.
import {DRAWN_FROM, DRAWN_TO, linearEnds, logEnds} from "../page/axis.js";

// A frequency's text in the table: at most this many bytes, then "...", as
// the messages cut a failed text.
const CELL_BYTES = 40;
// The frequencies a log axis cannot draw that are listed, with their gains.
const OFF_LISTED = 10;

export function cut(token) {
    return token.length > CELL_BYTES ? token.slice(0, CELL_BYTES) + "..." : token;
}

// A record of a run's values, filled by addValues as its steps come.
// withLists: where every value's text stands is kept (for a text that is
// held whole; not for a file, read in pieces).
export function valueRecord(keptTexts, withLists = true) {
    return {keptTexts, texts: [], numbers: [], low: Infinity, high: 0, off: [], offCount: 0,
            lists: withLists ? [] : null, linearLow: Infinity, linearHigh: -Infinity};
}

// Adds a step's values (takeValues) of the run over text.
export function addValues(record, text, values) {
    const {starts, ends, numbers} = values;
    if (record.lists !== null) {
        record.lists.push({starts, ends});
    }
    for (let i = 0; i < numbers.length; i++) {
        if (record.texts.length < record.keptTexts) {
            record.texts.push(text.slice(starts[i], ends[i]));
            record.numbers.push(numbers[i]);
        }
        const f = Math.abs(numbers[i]);
        record.linearLow = Math.min(record.linearLow, f);
        record.linearHigh = Math.max(record.linearHigh, f);
        if (f >= DRAWN_FROM && f <= DRAWN_TO) {
            record.low = Math.min(record.low, f);
            record.high = Math.max(record.high, f);
        } else if (record.offCount++ < OFF_LISTED) {
            record.off.push(text.slice(starts[i], ends[i]));
        }
    }
}

// Where the values lie: a log axis from..to kHz that holds every value it
// can draw (null ends when there are none), the first OFF_LISTED of the
// others with their gains (gainsOf gives them), and how many others there
// are; and a linear axis {from, to} that holds them all (null for none).
export function extentOf(record, gainsOf) {
    const off = record.off;
    const listed = off.length === 0 ? [] : gainsOf(off).map(([, gain], k) => [cut(off[k]), gain]);
    const axis = record.high === 0 ? {from: null, to: null} : logEnds(record.low, record.high);
    const linear = record.linearHigh < 0 ? null : linearEnds(record.linearLow, record.linearHigh);
    return {...axis, off: listed, offCount: record.offCount, linear};
}

// Every value's text, in order.
export function allTexts(record, text) {
    const texts = [];
    for (const {starts, ends} of record.lists) {
        for (let i = 0; i < starts.length; i++) {
            texts.push(text.slice(starts[i], ends[i]));
        }
    }
    return texts;
}
