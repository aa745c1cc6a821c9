// The page's one client of its worker (web/page/client.js), with a worker
// that only records what it is sent and replies as the test says.
import assert from "node:assert/strict";
import {test} from "node:test";
import {REPLY, REQUEST} from "../../web/protocol.js";
import {connect, drop, pending, request} from "../../web/page/client.js";

const sent = [];
const worker = {postMessage: (message) => sent.push(message), onmessage: null};
connect(worker);
const reply = (id, kind, fields = {}) => worker.onmessage({data: {kind, id, ...fields}});

test("one counter for every request, and each reply to its own request", () => {
    const got = [];
    const a = request("curve", REQUEST.curve, {from: 1, to: 2}, (m) => got.push(["curve", m.kind]));
    const b = request("gain", REQUEST.gain, {text: "1"}, (m) => got.push(["gain", m.gain]));
    assert.equal(b, a + 1);
    assert.deepEqual(sent.slice(-2).map((m) => [m.kind, m.id]), [[REQUEST.curve, a], [REQUEST.gain, b]]);
    reply(b, REPLY.gain, {gain: "0.5"});
    reply(a, REPLY.curve);
    assert.deepEqual(got, [["gain", "0.5"], ["curve", REPLY.curve]]);
    // A request is answered once: a second reply to it is not delivered.
    reply(a, REPLY.curve);
    assert.equal(got.length, 2);
});

test("a superseded request's reply never arrives; the newer one's does", () => {
    const got = [];
    const old = request("gain", REQUEST.gain, {text: "1"}, (m) => got.push(m.id));
    const newer = request("gain", REQUEST.gain, {text: "2"}, (m) => got.push(m.id));
    reply(old, REPLY.gain);
    reply(newer, REPLY.gain);
    assert.deepEqual(got, [newer]);
    assert.equal(pending("gain"), false);
});

test("a run: its partial replies, then its end; dropped, it is cancelled in the worker and heard no more", () => {
    const got = [];
    const run = request("run", REQUEST.run, {text: "1 2"}, (m) => got.push(m.kind));
    reply(run, REPLY.held, {lines: 1, bytes: 3});
    reply(run, REPLY.progress, {values: 1});
    assert.equal(pending("run"), true);
    reply(run, REPLY.done, {values: 2});
    assert.deepEqual(got, [REPLY.held, REPLY.progress, REPLY.done]);
    assert.equal(pending("run"), false);

    const second = request("run", REQUEST.run, {text: "3"}, (m) => got.push(m.kind));
    reply(second, REPLY.progress, {values: 0});
    drop("run");
    const cancel = sent.at(-1);
    assert.equal(cancel.kind, REQUEST.cancel);
    assert.equal(cancel.of, second);
    assert.ok(cancel.id > second);
    reply(second, REPLY.progress, {values: 1});
    reply(second, REPLY.done, {values: 1});
    assert.deepEqual(got.slice(3), [REPLY.progress]);
    // A newer run supersedes a run in progress in the same way.
    const third = request("run", REQUEST.run, {text: "4"}, (m) => got.push("third " + m.kind));
    const fourth = request("run", REQUEST.run, {text: "5"}, (m) => got.push("fourth " + m.kind));
    assert.deepEqual([sent.at(-2).kind, sent.at(-2).of], [REQUEST.cancel, third]);
    reply(third, REPLY.done);
    reply(fourth, REPLY.done);
    assert.deepEqual(got.slice(4), ["fourth " + REPLY.done]);
});

test("dropping an empty slot, or one whose request was answered, sends nothing", () => {
    const before = sent.length;
    drop("nothing");
    const id = request("lines", REQUEST.lines, {from: 0, count: 5}, () => {});
    reply(id, REPLY.lines);
    drop("lines");
    assert.equal(sent.length, before + 1);
});
