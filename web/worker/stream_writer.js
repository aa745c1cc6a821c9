// Writing an output too big to hold into a writable stream (a file chosen
// in the browser's save dialog): its parts as they are made, gathered into
// writes of about WRITE_BYTES, each awaited before more is made, so that no
// more than one write's bytes wait in memory. The parts are ASCII (the
// program's lines and the frequencies' texts before any failed one).
export const WRITE_BYTES = 1 << 20;

const encoder = new TextEncoder();

// parts: an async iterable of strings. The bytes written; the stream is
// closed at the end, or aborted when a part or a write fails (and the
// failure thrown on).
export async function writeParts(parts, writable, writeBytes = WRITE_BYTES) {
    let waiting = [];
    let size = 0;
    let written = 0;
    const flush = async () => {
        const bytes = encoder.encode(waiting.join(""));
        waiting = [];
        size = 0;
        await writable.write(bytes);
        written += bytes.length;
    };
    try {
        for await (const part of parts) {
            if (part.length === 0) {
                continue;
            }
            waiting.push(part);
            size += part.length;
            if (size >= writeBytes) {
                await flush();
            }
        }
        if (size > 0) {
            await flush();
        }
        await writable.close();
    } catch (error) {
        try {
            await writable.abort(error);
        } catch {
            // The stream failed already; the first failure is the one told.
        }
        throw error;
    }
    return written;
}
