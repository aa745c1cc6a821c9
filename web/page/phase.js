// The phase of H(j omega) in degrees, computed in double from the same
// coefficients as the program's exact gain (the program prints no phase):
//   H = [(r1 - rcl omega^2) + j rrc omega] / [(r_sum - rcl omega^2) + j im omega]
// with im = sqrt(den_im_sq), which gives back the double whose square
// den_im_sq is (the square root of a correctly rounded square is the
// number squared), and omega = 2 pi f 1000 for f in kilohertz, signed: the
// phase at -f is the opposite of that at f.

const PI = 3.141592653589793;

// The coefficients as the module's freqresp_coefficients lists them.
export function coefficientsFromList(list) {
    const [rcl, rrc, r_sum, den_im_sq, r1] = list;
    return {rcl, rrc, r_sum, den_im_sq, r1};
}

// In degrees, within -180 to 180.
export function phaseDegrees(coefficients, frequencyKhz) {
    const {rcl, rrc, r_sum, den_im_sq, r1} = coefficients;
    const omega = frequencyKhz * PI * 2000;
    const rclOmegaSq = rcl * omega * omega;
    const numerator = Math.atan2(rrc * omega, r1 - rclOmegaSq);
    const denominator = Math.atan2(Math.sqrt(den_im_sq) * omega, r_sum - rclOmegaSq);
    return wrapDegrees((numerator - denominator) * (180 / PI));
}

// An angle in degrees brought within -180 (excluded) to 180.
export function wrapDegrees(degrees) {
    if (!Number.isFinite(degrees)) {
        return degrees;
    }
    let d = degrees % 360;
    if (d > 180) {
        d -= 360;
    } else if (d <= -180) {
        d += 360;
    }
    return d;
}

// Its text for the table and the CSV: six significant digits; exactly 0
// as "0".
export function phaseText(degrees) {
    return degrees === 0 ? '0' : degrees.toPrecision(6);
}
