// The phase from the coefficients (web/page/phase.js), against an
// independent evaluation in double: H = R1 / (R1 + Z) with the tank's
// impedance Z formed from the four component values in complex arithmetic.
import assert from "node:assert/strict";
import {test} from "node:test";
import {coefficientsFromList, phaseDegrees, phaseText, wrapDegrees} from "../../web/page/phase.js";

// The coefficients as the model forms them, in double (for these values
// the same doubles as the model's, to well within the 1e-9 degrees asked).
function coefficients({R1, R2, L, C}) {
    const rrc = R2 * R1 * C;
    const im = rrc + L;
    return {rcl: R1 * C * L, rrc, r_sum: R2 + R1, den_im_sq: im * im, r1: R1};
}

const mul = (a, b) => [a[0] * b[0] - a[1] * b[1], a[0] * b[1] + a[1] * b[0]];
const div = (a, b) => {
    const d = b[0] * b[0] + b[1] * b[1];
    return [(a[0] * b[0] + a[1] * b[1]) / d, (a[1] * b[0] - a[0] * b[1]) / d];
};
const add = (a, b) => [a[0] + b[0], a[1] + b[1]];

function independentPhase({R1, R2, L, C}, frequencyKhz) {
    const w = 2 * Math.PI * frequencyKhz * 1000;
    const branch = [R2, w * L];
    const capacitor = div([1, 0], [0, w * C]);
    const tank = div(mul(branch, capacitor), add(branch, capacitor));
    const h = div([R1, 0], add([R1, 0], tank));
    return Math.atan2(h[1], h[0]) * 180 / Math.PI;
}

const design = {R1: 199.12, R2: 306.2, L: 0.1044, C: 2.7553e-7};

test("the design's phase agrees with an independent evaluation within 1e-9 degrees", () => {
    const c = coefficients(design);
    let worst = 0;
    for (let i = 0; i <= 4000; i += 1) {
        const f = 10 ** (-3 + 7 * i / 4000);  // 1 Hz to 10 MHz
        worst = Math.max(worst, Math.abs(phaseDegrees(c, f) - independentPhase(design, f)));
    }
    assert.ok(worst < 1e-9, `worst ${worst}`);
});

test("other circuits: the same agreement, R1 = 100 ohm and C = 330 nF among them", () => {
    const circuits = [{...design, R1: 100}, {...design, C: 330e-9}, {...design, R1: 100, C: 330e-9},
                      {R1: 47, R2: 10, L: 2.2e-3, C: 1e-10}, {R1: 1, R2: 1, L: 1, C: 1}];
    for (const circuit of circuits) {
        const c = coefficients(circuit);
        for (let i = 0; i <= 1000; i += 1) {
            const f = 10 ** (-4 + 9 * i / 1000);
            const got = phaseDegrees(c, f);
            const want = independentPhase(circuit, f);
            assert.ok(Math.abs(got - want) < 1e-9, `${JSON.stringify(circuit)} at ${f} kHz: ${got} against ${want}`);
        }
    }
});

test("0 Hz and the ends: no phase; odd in the frequency; within -180 to 180", () => {
    const c = coefficients(design);
    assert.equal(phaseDegrees(c, 0), 0);
    for (const f of [1e200, 1.7976931348623157e308, 5e-324]) {
        assert.ok(Math.abs(phaseDegrees(c, f)) < 1e-6, `${f}: ${phaseDegrees(c, f)}`);
    }
    for (const f of [0.1, 0.9168, 0.9384, 1, 2, 10]) {
        assert.equal(phaseDegrees(c, -f), -phaseDegrees(c, f));
    }
    // Below the minimum the output lags, above it leads.
    assert.ok(phaseDegrees(c, 0.5) < 0 && phaseDegrees(c, 2) > 0);
});

test("the module's list of coefficients; angles wrapped; the text", () => {
    assert.deepEqual(coefficientsFromList([1, 2, 3, 4, 5]), {rcl: 1, rrc: 2, r_sum: 3, den_im_sq: 4, r1: 5});
    assert.deepEqual([190, -190, 180, -180, 540, 0, 359].map(wrapDegrees), [-170, 170, 180, 180, 180, 0, -1]);
    assert.equal(phaseText(0), "0");
    assert.equal(phaseText(-45.123456789), "-45.1235");
});
