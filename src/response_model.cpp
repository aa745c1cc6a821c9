#include "response_model.hpp"

#include <cmath>

namespace {

using Extended = long double;

constexpr double pi = 3.141592653589793;

// The squares are those of the power function with exponent 2.
Extended square(Extended x) {
    return std::pow(x, 2.0L);
}

}  // namespace

ResponseCoefficients make_coefficients() {
    const double C = static_cast<double>(Extended{std::pow(10.0, -7.0)} * 2.7553);
    ResponseCoefficients c{};
    c.rcl = static_cast<double>(Extended{R1} * C * L);
    c.rrc = static_cast<double>(Extended{R2} * R1 * C);
    c.r_sum = static_cast<double>(Extended{R2} + R1);
    const double im = static_cast<double>(Extended{c.rrc} + L);
    c.den_im_sq = std::pow(im, 2.0);
    return c;
}

ResponseValues evaluate_response(ResponseCoefficients coefficients, double frequency_khz) {
    const Extended f = frequency_khz;
    const Extended omega = ((f + f) * pi) * 1000;
    const Extended a = R1 - coefficients.rcl * square(omega);
    const Extended num = square(a) + square(coefficients.rrc * omega);
    const Extended b = coefficients.r_sum - coefficients.rcl * square(omega);
    const Extended den = square(b) + coefficients.den_im_sq * square(omega);
    return {num, den, std::sqrt(num / den)};
}
