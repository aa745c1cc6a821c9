// Two cursors on the curve, a and b, and what lies between them: the
// frequency ratio b/a, the gain's and the decibels' difference b - a, and
// the phase's, within -180 to 180 degrees. Each cursor is a record of its
// frequency (kHz), the program's gain there and the phase in degrees.

import {decibels} from './decibels.js';
import {wrapDegrees} from './phase.js';

export function cursorDifference(a, b) {
    const ratio = b.frequency / a.frequency;
    return {
        ratio: Number.isFinite(ratio) ? ratio : null,  // none where a is at 0 Hz
        deltaGain: b.gain - a.gain,
        deltaDecibels: decibels(b.gain) - decibels(a.gain),
        deltaPhase: wrapDegrees(b.phase - a.phase),
    };
}
