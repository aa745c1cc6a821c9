// The pointer's gestures on the curve and on the phase under it, which
// share the frequency axis: a mouse or pen dragged across the plot zooms to
// the stretch it spans (a band shows it while dragging), dragged with Shift
// it pans, a double-click goes back to the whole range; two fingers zoom
// about their centre as they spread or pinch and pan as they move. One
// finger moved across is the read-out's, as is a press that does not move
// (a click); one swiped up or down scrolls the page, and the browser then
// cancels its pointer, which ends whatever it had begun here.
// The ranges are gestures.js's; the zoom is zoom_view.js's, kept in the link.
import {curveWidth} from "./curve.js";
import {$, svg} from "./dom.js";
import {dragPan, dragRange, fingers, isDrag, pinchRange, plotFraction} from "./gestures.js";
import {state} from "./state.js";
import {current, show} from "./zoom_view.js";

let gesture = null; // the mouse's or pen's press, drag or pan, or two fingers' pinch
const touches = new Map(); // the fingers down, by pointer: {x, y} in CSS pixels
let swallowClick = false; // the press that ends a gesture is no click
let frame = 0;
let wanted = null; // the range the next frame shows

// A pointer's place across the plot, from 0 at its left edge to 1 at its
// right, through the box's drawing pixels (both boxes are drawn as wide).
function fractionIn(box, clientX) {
    const r = box.getBoundingClientRect();
    return plotFraction(state.plot, ((clientX - r.left) * curveWidth()) / r.width);
}

// The plot's left and right edges on the screen, in CSS pixels.
function edgesIn(box) {
    const r = box.getBoundingClientRect();
    const scale = r.width / curveWidth();
    return {left: r.left + state.plot.left * scale, right: r.left + state.plot.right * scale};
}

// The range wanted, shown at the next frame: a gesture moves many times a
// frame, and each move asks the worker for the curve again.
function showSoon(range, whole) {
    wanted = {range, whole};
    if (frame === 0) {
        frame = requestAnimationFrame(() => {
            frame = 0;
            if (wanted !== null) {
                show(wanted.range, wanted.whole);
                wanted = null;
            }
        });
    }
}

// The band a drag spans, on both boxes, from fraction a to b of the plot.
function drawBand(a, b) {
    const plot = state.plot;
    const x = (f) => plot.left + Math.min(1, Math.max(0, f)) * (plot.right - plot.left);
    const left = Math.min(x(a), x(b));
    const width = Math.abs(x(b) - x(a));
    for (const box of [$("curve"), $("phase")]) {
        let band = box.querySelector("rect.zoom-band");
        if (band === null) {
            band = svg("rect", {class: "zoom-band"});
            box.appendChild(band);
        }
        // Over the plot of each: the phase's is drawn from 10 px below its
        // top to 30 px above its bottom, over its axis's lettering.
        const height = box.viewBox.baseVal.height;
        const top = box.id === "curve" ? plot.top : 10;
        const bottom = box.id === "curve" ? plot.bottom : height - 30;
        band.setAttribute("x", left.toFixed(2));
        band.setAttribute("width", width.toFixed(2));
        band.setAttribute("y", top);
        band.setAttribute("height", bottom - top);
    }
}

function hideBand() {
    for (const band of document.querySelectorAll("rect.zoom-band")) {
        band.remove();
    }
}

function pressed(box, event) {
    if (state.plot === null) {
        return;
    }
    if (event.pointerType === "touch") {
        // The finger is the box's until it lifts, wherever it goes: the
        // line or path it came down on is drawn again as the view moves,
        // and would take the finger's moves and its lifting away with it.
        box.setPointerCapture(event.pointerId);
        touches.set(event.pointerId, {x: event.clientX, y: event.clientY});
        if (touches.size === 2) {
            const [a, b] = touches.values();
            const edges = edgesIn(box);
            gesture = {kind: "pinch", box, start: current(), fingers: fingers(a, b, edges.left, edges.right)};
            swallowClick = true;
        } else if (touches.size === 1) {
            swallowClick = false;
        }
        return;
    }
    if (event.button !== 0) {
        return;
    }
    swallowClick = false;
    box.setPointerCapture(event.pointerId);
    gesture = {kind: "press", box, pointer: event.pointerId, shift: event.shiftKey, x: event.clientX,
               y: event.clientY, from: fractionIn(box, event.clientX), start: current()};
}

function moved(event) {
    if (gesture === null) {
        return;
    }
    if (event.pointerType === "touch") {
        if (!touches.has(event.pointerId)) {
            return;
        }
        touches.set(event.pointerId, {x: event.clientX, y: event.clientY});
        if (gesture.kind === "pinch" && touches.size === 2) {
            const [a, b] = touches.values();
            const edges = edgesIn(gesture.box);
            const {range, whole, log} = gesture.start;
            const now = fingers(a, b, edges.left, edges.right);
            showSoon(pinchRange(range, gesture.fingers, now, whole, log), whole);
        }
        return;
    }
    if (event.pointerId !== gesture.pointer) {
        return;
    }
    if (gesture.kind === "press") {
        if (!isDrag(gesture.x, gesture.y, event.clientX, event.clientY)) {
            return;
        }
        gesture.kind = gesture.shift ? "pan" : "band";
    }
    const to = fractionIn(gesture.box, event.clientX);
    const {range, whole, log} = gesture.start;
    if (gesture.kind === "band") {
        drawBand(gesture.from, to);
    } else {
        showSoon(dragPan(range, gesture.from, to, whole, log), whole);
    }
}

function released(event, cancelled) {
    if (event.pointerType === "touch") {
        touches.delete(event.pointerId);
        if (gesture !== null && gesture.kind === "pinch" && touches.size < 2) {
            gesture = null;
        }
        return;
    }
    if (gesture === null || event.pointerId !== gesture.pointer) {
        return;
    }
    const ended = gesture;
    gesture = null;
    if (ended.kind === "press") {
        return; // a click
    }
    swallowClick = true;
    hideBand();
    if (ended.kind === "band" && !cancelled) {
        const {range, whole, log} = ended.start;
        const next = dragRange(range, ended.from, fractionIn(ended.box, event.clientX), whole, log);
        if (next !== null) {
            show(next, whole);
        }
    }
}

export function initGestures() {
    const figure = $("curve").parentElement;
    for (const box of [$("curve"), $("phase")]) {
        box.addEventListener("pointerdown", (event) => pressed(box, event));
        box.addEventListener("pointermove", moved);
        box.addEventListener("pointerup", (event) => released(event, false));
        box.addEventListener("pointercancel", (event) => released(event, true));
        box.addEventListener("dblclick", (event) => {
            if (state.plot !== null) {
                event.preventDefault();
                const {whole} = current();
                show(whole, whole);
            }
        });
    }
    // The click that ends a drag, a pan or a pinch is not the read-out's:
    // it is stopped on its way down to the curve.
    figure.addEventListener("click", (event) => {
        if (swallowClick) {
            swallowClick = false;
            event.stopPropagation();
        }
    }, true);
}
