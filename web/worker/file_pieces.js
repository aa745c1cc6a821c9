// A file read a slice at a time, never whole: its bytes as pieces for the
// program's run over a text in pieces (every piece but the last ends just
// after a white space byte, so a number, a CR LF or a UTF-8 sequence is
// never cut between two), where its lines start, and a window of its lines
// for a view of it.

// The bytes of one read of the file: the next is asked for while this one's
// values are computed.
export const SLICE_BYTES = 1 << 22;

const EMPTY = new Uint8Array(0);

function isSpace(byte) {
    return byte === 32 || (byte >= 9 && byte <= 13);
}

function joined(a, b) {
    if (a.length === 0) {
        return b;
    }
    const both = new Uint8Array(a.length + b.length);
    both.set(a);
    both.set(b, a.length);
    return both;
}

// The pieces of a Blob (a File): next() gives {bytes, last}; a slice with no
// white space in it is joined to the next (a number that long is held
// whole). sliceBytes: for tests.
export function pieceReader(blob, sliceBytes = SLICE_BYTES) {
    let at = 0;
    let carry = EMPTY;
    const read = () => {
        if (at >= blob.size) {
            return Promise.resolve(null);
        }
        const end = Math.min(blob.size, at + sliceBytes);
        const bytes = blob.slice(at, end).arrayBuffer().then((buffer) => new Uint8Array(buffer));
        at = end;
        return bytes;
    };
    let ahead = read();
    return {
        async next() {
            for (;;) {
                const slice = await ahead;
                if (slice === null) {
                    const bytes = carry;
                    carry = EMPTY;
                    return {bytes, last: true};
                }
                ahead = read();
                let cut = slice.length;
                while (cut > 0 && !isSpace(slice[cut - 1])) {
                    cut--;
                }
                if (cut === 0) {
                    carry = joined(carry, slice);
                    continue;
                }
                const bytes = joined(carry, slice.subarray(0, cut));
                carry = slice.slice(cut);
                return {bytes, last: false};
            }
        },
    };
}

// Where every step-th line of a file starts (byte offsets), and its line
// feeds so far, as lineIndex (text_window.js) counts them for a text: fed
// the pieces in order by addLines, with total lines once the last is in.
export function fileLineIndex(step) {
    return {starts: [0], step, feeds: 0, bytes: 0, lastByte: -1, total: 0};
}

export function addLines(index, bytes) {
    for (let at = bytes.indexOf(10); at >= 0; at = bytes.indexOf(10, at + 1)) {
        if (++index.feeds % index.step === 0) {
            index.starts.push(index.bytes + at + 1);
        }
    }
    index.bytes += bytes.length;
    if (bytes.length > 0) {
        index.lastByte = bytes[bytes.length - 1];
    }
    index.total = index.feeds + (index.bytes > 0 && index.lastByte !== 10 ? 1 : 0);
}

// The bytes of a window read for a view of the lines.
const WINDOW_BYTES = 1 << 18;

// Lines from..from+count of a file (from clamped to the lines indexed so
// far), each cut at width characters and then "...", as linesWindow gives
// them for a text; a CR before a line feed is not shown. Reads from the
// nearest indexed line start on, keeping no more of a line than it shows.
export async function fileLinesWindow(blob, index, from, count, width) {
    const total = index.total;
    from = Math.max(0, Math.min(from, total - 1));
    const k = Math.min(Math.floor(from / index.step), index.starts.length - 1);
    let at = index.starts[k];
    let line = k * index.step;
    const decoder = new TextDecoder();
    const shown = [];
    let current = "";
    const keep = (part) => {
        if (line >= from && current.length <= width) {
            current += part.slice(0, width + 1 - current.length);
        }
    };
    const end = () => {
        if (line >= from) {
            const text = current.endsWith("\r") ? current.slice(0, -1) : current;
            shown.push(text.length > width ? text.slice(0, width) + "..." : text);
        }
        current = "";
        line++;
    };
    while (shown.length < count && at < blob.size) {
        const bytes = new Uint8Array(await blob.slice(at, at + WINDOW_BYTES).arrayBuffer());
        at += bytes.length;
        const text = decoder.decode(bytes, {stream: at < blob.size});
        let start = 0;
        for (let feed = text.indexOf("\n"); feed >= 0 && shown.length < count; feed = text.indexOf("\n", start)) {
            keep(text.slice(start, feed));
            end();
            start = feed + 1;
        }
        if (shown.length < count) {
            keep(text.slice(start));
        }
    }
    if (shown.length < count && at >= blob.size && line < total) {
        end();
    }
    return {from, lines: shown, total, width};
}
