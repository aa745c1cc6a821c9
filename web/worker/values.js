// What a run's text says about its values: each value's frequency text, for
// the table and the CSV, where the values lie, for the curve's axis, and
// where a failed text stands, for the message.
import {DRAWN_FROM, DRAWN_TO, logEnds} from "../page/axis.js";

// A frequency's text in the table: at most this many bytes, then "...", as
// the messages cut a failed text.
const CELL_BYTES = 40;
// The frequencies a log axis cannot draw that are listed, with their gains.
const OFF_LISTED = 10;

// A number as the program reads it, from where the last one ended (a fresh
// reader for each pass over a text): white space (TAB, LF, VT, FF, CR, SPACE)
// skipped, then a sign, digits with at most one point, and an exponent after a
// mantissa digit; the number's text is the first group.
const NUMBER = /[\t\n\v\f\r ]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)/y;
function numberReader() {
    return new RegExp(NUMBER);
}

// The text of each of the first count numbers of a text. Only numbers the
// program has read are asked for, so each one matches.
export function frequencyTexts(source, count) {
    const number = numberReader();
    const texts = [];
    while (texts.length < count) {
        const match = number.exec(source);
        if (match === null) {
            break;
        }
        texts.push(match[1]);
    }
    return texts;
}

// A number's text is ASCII: its bytes are its characters.
export function cut(token) {
    return token.length > CELL_BYTES ? token.slice(0, CELL_BYTES) + "..." : token;
}

// Where the values of a run lie: a log axis from..to kHz that holds every
// value it can draw (null ends when there are none), the first OFF_LISTED
// of the others with their gains (gainsOf gives them), and how many others
// there are. Also where the last number read ends, for failureOf.
export function extentOf(source, values, gainsOf) {
    const number = numberReader(); // as frequencyTexts reads them
    let low = Infinity;
    let high = 0;
    const off = [];
    let offCount = 0;
    for (let i = 0; i < values; i++) {
        const token = number.exec(source)[1];
        const f = Math.abs(Number(token));
        if (f >= DRAWN_FROM && f <= DRAWN_TO) {
            low = Math.min(low, f);
            high = Math.max(high, f);
        } else if (offCount++ < OFF_LISTED) {
            off.push(token);
        }
    }
    const listed = off.length === 0 ? [] : gainsOf(off).map(([, gain], k) => [cut(off[k]), gain]);
    const axis = high === 0 ? {from: null, to: null} : logEnds(low, high);
    return {...axis, off: listed, offCount, end: number.lastIndex};
}

// Where the failed text of a run stands in its text: it starts after the last
// number read and the white space after it, and runs to the next white space.
// start and end index the text (as a text area's selection does); line and
// column count from 1, the column in characters, the line as the program
// counts it (the text's line ends are LF, as a text area makes them).
export function failureOf(source, after) {
    let start = after;
    while (start < source.length && "\t\n\v\f\r ".includes(source[start])) {
        start++;
    }
    let end = start;
    while (end < source.length && !"\t\n\v\f\r ".includes(source[end])) {
        end++;
    }
    const lineStart = source.lastIndexOf("\n", start - 1) + 1;
    let line = 1;
    for (let at = source.indexOf("\n"); at >= 0 && at < start; at = source.indexOf("\n", at + 1)) {
        line++;
    }
    return {start, end, line, column: [...source.slice(lineStart, start)].length + 1};
}
