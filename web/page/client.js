// The page's one client of its worker. Every request gets an id from one
// counter and goes into a slot (a run, the curve, a gain, a sweep, ...); a
// new request in a slot supersedes the one there, and a slot can be
// dropped. The reply to a superseded or dropped request never reaches the
// page: it is answered only while its request is the one in its slot.
import {PARTIAL, REQUEST} from "../protocol.js";

let worker = null;
let counter = 0;
const waiting = new Map(); // id -> {slot, kind, reply}
const slots = new Map(); // slot -> id

export function connect(theWorker) {
    worker = theWorker;
    worker.onmessage = (event) => deliver(event.data);
}

function deliver(message) {
    const asked = waiting.get(message.id);
    if (asked === undefined) {
        return; // superseded, dropped or cancelled
    }
    if (!PARTIAL.has(message.kind)) {
        waiting.delete(message.id);
        slots.delete(asked.slot);
    }
    asked.reply(message);
}

// Sends a request into a slot, superseding the one there; reply(message)
// gets each of its replies. The request's id.
export function request(slot, kind, fields, reply, transfer = []) {
    drop(slot);
    const id = ++counter;
    waiting.set(id, {slot, kind, reply});
    slots.set(slot, id);
    worker.postMessage({kind, id, ...fields}, transfer);
    return id;
}

// Drops the request in a slot, if any: a run is stopped in the worker too.
export function drop(slot) {
    const id = slots.get(slot);
    if (id === undefined) {
        return;
    }
    slots.delete(slot);
    const asked = waiting.get(id);
    waiting.delete(id);
    if (asked.kind === REQUEST.run) {
        worker.postMessage({kind: REQUEST.cancel, id: ++counter, of: id});
    }
}

export function pending(slot) {
    return slots.has(slot);
}
