// Small helpers over the document. Whatever the user enters reaches the
// document only as text (textContent and attribute values of our own
// numbers), never as markup.
export const $ = (id) => document.getElementById(id);

// Sets an element's text only when it changes, so that a live region is
// not announced again with the same words.
export function say(element, text) {
    if (element.textContent !== text) {
        element.textContent = text;
    }
}

export function plural(count, one, many) {
    return count.toLocaleString("en") + " " + (count === 1 ? one : many);
}

const SVG = "http://www.w3.org/2000/svg";

export function svg(name, attributes, text) {
    const element = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) {
        element.setAttribute(key, String(value));
    }
    if (text !== undefined) {
        element.textContent = text;
    }
    return element;
}

// A file for the user, from a Blob.
export function save(blob, name) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Runs steps one a frame, in order, so that the page answers between them;
// a new call for the same kind of work drops the steps left.
const generations = new Map();
export function inSteps(kind, steps) {
    const generation = (generations.get(kind) || 0) + 1;
    generations.set(kind, generation);
    const next = (k) => {
        if (generation !== generations.get(kind) || k === steps.length) {
            return;
        }
        steps[k]();
        afterPaint(() => next(k + 1));
    };
    next(0);
}

// Runs `then` once what was changed has been laid out and painted (a
// frame, then a task), so that the work of two steps never falls in one
// frame; where frames stop (a page out of view), after at most 100 ms.
function afterPaint(then) {
    let done = false;
    const once = () => {
        if (!done) {
            done = true;
            then();
        }
    };
    requestAnimationFrame(() => setTimeout(once, 0));
    setTimeout(once, 100);
}
