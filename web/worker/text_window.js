// Windows on a long text, by its lines: no DOM, no worker; the worker's view
// of a held text and the page's test of what a text area can show.

// Where every `step`-th line of a text starts, and how many lines it has
// (its line feeds, and one more for a last line with no line feed after
// it), in one pass.
export function lineIndex(text, step) {
    const starts = [0];
    let feeds = 0;
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) {
        if (++feeds % step === 0) {
            starts.push(at + 1);
        }
    }
    const total = feeds + (text.length > 0 && !text.endsWith("\n") ? 1 : 0);
    return {starts, step, total};
}

// Lines from..from+count of a text (from clamped to the text's lines), each
// cut at width characters and then "...".
export function linesWindow(text, index, from, count, width) {
    from = Math.max(0, Math.min(from, index.total - 1));
    let at = index.starts[Math.floor(from / index.step)];
    for (let skip = from % index.step; skip > 0; skip--) {
        at = text.indexOf("\n", at) + 1;
    }
    const shown = [];
    while (shown.length < count && at < text.length) {
        const end = text.indexOf("\n", at);
        const line = text.slice(at, end < 0 ? text.length : end);
        shown.push(line.length > width ? line.slice(0, width) + "..." : line);
        at = end < 0 ? text.length : end + 1;
    }
    return {from, lines: shown, total: index.total, width};
}

// Whether a text has more than stop lines, looking no further than that.
export function moreLinesThan(text, stop) {
    let feeds = 0;
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) {
        if (++feeds >= stop) {
            return at + 1 < text.length;
        }
    }
    return false;
}

// Whether a text has more lines or characters than a text area shows.
export function tooLongToShow(text, lines, characters) {
    return text.length > characters || moreLinesThan(text, lines);
}
