// The page's worker: holds the program's module, the text and the output of
// the last run, and runs the module in slices, so that no text or output of
// any size has to pass through the page's own thread. Each request (see
// ../protocol.js) is answered with its own id.
import {REPLY, REQUEST} from "../protocol.js";
import {CURVE_FROM, CURVE_POINTS, CURVE_TO, curve, curveRows, designCurve} from "./curve.js";
import {figuresOf} from "./figures.js";
import {coefficientsOf, gainOf, load, program, setComponents} from "./program.js";
import {cancelRun, describe, exportOf, linesOf, setPoster, startRun, streamOf, sweepOf} from "./runs.js";

function post(id, kind, fields) {
    self.postMessage({kind, id, ...fields});
}
setPoster(post);

const answers = {
    async [REQUEST.module](message) {
        await load(message.bytes);
        return [REPLY.ready, {lines: program.lines, curve: defaultCurve(true),
                              coefficients: coefficientsOf(program.runner)}];
    },
    [REQUEST.run](message) {
        startRun(message.id, message);
        return null; // the run answers as it goes
    },
    [REQUEST.cancel](message) {
        cancelRun(message.of);
        return null;
    },
    async [REQUEST.lines](message) {
        return [REPLY.lines, await linesOf(message.from, message.count)];
    },
    async [REQUEST.export](message) {
        return [REPLY.exported, {blob: await exportOf(message.of, message.format)}];
    },
    async [REQUEST.stream](message) {
        return [REPLY.streamed, {bytes: await streamOf(message.of, message.format, message.handle)}];
    },
    [REQUEST.sweep](message) {
        return [REPLY.sweep, sweepOf(message)];
    },
    [REQUEST.gain](message) {
        return [REPLY.gain, {text: message.text, gain: gainOf(message.text)}];
    },
    [REQUEST.components](message) {
        const answer = setComponents(message.texts);
        return [REPLY.components, {...answer, curve: answer.refused === 0 ? defaultCurve(answer.design) : null}];
    },
    async [REQUEST.figures](message) {
        return [REPLY.figures, await figuresOf(message.level)];
    },
    [REQUEST.curve](message) {
        const {from, to, scale} = message;
        return [REPLY.curve, {from, to, scale, rows: curveRows(from, to, CURVE_POINTS, scale),
                              design: message.design ? designCurve(from, to, CURVE_POINTS, scale) : null}];
    },
};

// The default curve of the fields' circuit, with the design's beside it
// when that is another.
function defaultCurve(isDesign) {
    return {...curve(CURVE_FROM, CURVE_TO, CURVE_POINTS),
            design: isDesign ? null : designCurve(CURVE_FROM, CURVE_TO, CURVE_POINTS, "log")};
}

self.onmessage = async (event) => {
    const message = event.data;
    try {
        const answer = await answers[message.kind](message);
        if (answer !== null) {
            post(message.id, answer[0], answer[1]);
        }
    } catch (error) {
        post(message.id, REPLY.failed, {message: describe(error)});
    }
};
