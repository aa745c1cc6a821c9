// Writing an output too big to hold into a writable stream
// (web/worker/stream_writer.js), with a fake writable that records its writes.
import assert from "node:assert/strict";
import {test} from "node:test";
import {writeParts} from "../../web/worker/stream_writer.js";

function fakeWritable(failAt = -1) {
    const fake = {writes: [], closed: false, aborted: null, waiting: 0, mostWaiting: 0};
    fake.write = async (bytes) => {
        assert.ok(bytes instanceof Uint8Array);
        assert.equal(fake.closed, false);
        fake.waiting++;
        fake.mostWaiting = Math.max(fake.mostWaiting, fake.waiting);
        await new Promise((resolve) => setTimeout(resolve, 0));
        fake.waiting--;
        if (fake.writes.length === failAt) {
            throw new Error("disk full");
        }
        fake.writes.push(Buffer.from(bytes).toString("latin1"));
    };
    fake.close = async () => {
        fake.closed = true;
    };
    fake.abort = async (reason) => {
        fake.aborted = reason;
    };
    return fake;
}

async function* partsOf(list, made = {count: 0}) {
    for (const part of list) {
        made.count++;
        yield part;
    }
}

test("the parts joined, in writes of about the size asked, one at a time, then closed", async () => {
    const parts = Array.from({length: 500}, (_, i) => "1.5" + i + "\n0.25\n" + "7".repeat(i % 17) + "\n");
    const fake = fakeWritable();
    const written = await writeParts(partsOf(parts), fake, 1000);
    assert.equal(fake.writes.join(""), parts.join(""));
    assert.equal(written, parts.join("").length);
    assert.ok(fake.closed);
    assert.equal(fake.mostWaiting, 1);
    for (const write of fake.writes.slice(0, -1)) {
        assert.ok(write.length >= 1000 && write.length < 1000 + 40, write.length);
    }
});

test("no more is made while a write waits", async () => {
    const made = {count: 0};
    const fake = fakeWritable();
    const seen = [];
    const write = fake.write;
    fake.write = async (bytes) => {
        seen.push(made.count);
        await write(bytes);
    };
    await writeParts(partsOf(Array.from({length: 100}, () => "x".repeat(100)), made), fake, 1000);
    // Each write's parts, and no part beyond them, were made before it.
    assert.deepEqual(seen, Array.from({length: 10}, (_, k) => 10 * (k + 1)));
});

test("an empty output: nothing written, the file closed", async () => {
    const fake = fakeWritable();
    assert.equal(await writeParts(partsOf(["", ""]), fake), 0);
    assert.deepEqual(fake.writes, []);
    assert.ok(fake.closed);
});

test("a failed write aborts the stream and is thrown on", async () => {
    const fake = fakeWritable(2);
    await assert.rejects(writeParts(partsOf(Array.from({length: 100}, () => "y".repeat(100))), fake, 1000),
                         /disk full/);
    assert.equal(fake.closed, false);
    assert.match(String(fake.aborted), /disk full/);
    assert.equal(fake.writes.length, 2);
});

test("a failed part (the file unreadable) aborts the stream too", async () => {
    const fake = fakeWritable();
    async function* failing() {
        yield "1\n";
        throw new Error("the file could not be read");
    }
    await assert.rejects(writeParts(failing(), fake), /could not be read/);
    assert.equal(fake.closed, false);
    assert.ok(fake.aborted !== null);
});
