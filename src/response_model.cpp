#include "response_model.hpp"

#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;

// The operations of each extended type that the steps below use beyond + - * /.
// The circuit's squares are the power function's, with exponent 2: on the
// x87 unit that stays std::pow (do not "simplify" it), which GCC and Clang
// make the product x * x rounded once to 64 bits; the software type computes
// that same correctly rounded product in its place. A fused or wider form of
// the square would change bits.
template <typename X>
X widen(double x);

template <>
[[maybe_unused]] SoftExtended widen<SoftExtended>(double x) {
    return soft_extended(x);
}

[[maybe_unused]] SoftExtended square(SoftExtended x) {
    return x * x;
}

[[maybe_unused]] SoftExtended root(SoftExtended x) {
    return square_root(x);
}

#if FREQRESP_X87_LONG_DOUBLE
template <>
[[maybe_unused]] long double widen<long double>(double x) {
    return x;
}

[[maybe_unused]] long double square(long double x) {
    return std::pow(x, 2.0L);
}

[[maybe_unused]] long double root(long double x) {
    return std::sqrt(x);
}

[[maybe_unused]] double to_double(long double x) {
    return static_cast<double>(x);
}
#endif

}  // namespace

template <typename X>
ResponseCoefficients make_coefficients_in() {
    const auto w = [](double x) { return widen<X>(x); };
    const double C = to_double(w(std::pow(10.0, -7.0)) * w(2.7553));
    ResponseCoefficients c{};
    c.rcl = to_double(w(R1) * w(C) * w(L));
    c.rrc = to_double(w(R2) * w(R1) * w(C));
    c.r_sum = to_double(w(R2) + w(R1));
    const double im = to_double(w(c.rrc) + w(L));
    // Squared with the double power function, in double, not in extended
    // precision. GCC and Clang turn pow(x, 2.0) into x * x, which every IEEE
    // platform rounds correctly, so this is the same double everywhere (the
    // tests check that the C library's own pow agrees here).
    c.den_im_sq = std::pow(im, 2.0);
    return c;
}

template <typename X>
ResponseValuesOf<X> evaluate_response_in(ResponseCoefficients coefficients, double frequency_khz) {
    const auto w = [](double x) { return widen<X>(x); };
    const X f = w(frequency_khz);
    // w = ((f + f) * pi) * 1000, computed as (f * pi) * 2000: the same bits
    // with one addition less on the longest chain of dependent operations
    // (an x87 addition takes about ten cycles). Doubling is exact and
    // commutes with rounding wherever nothing overflows or turns
    // subnormal, and for a double f nothing here comes near either end of
    // the extended range: round(2 f pi) = 2 round(f pi), and then
    // round(2 round(f pi) * 1000) = round(round(f pi) * 2000).
    const X omega = (f * w(pi)) * w(2000);
    // w^2, and rcl w^2, are the same value at each use: formed once.
    const X omega_sq = square(omega);
    const X rcl_omega_sq = w(coefficients.rcl) * omega_sq;
    const X a = w(R1) - rcl_omega_sq;
    const X num = square(a) + square(w(coefficients.rrc) * omega);
    const X b = w(coefficients.r_sum) - rcl_omega_sq;
    const X den = square(b) + w(coefficients.den_im_sq) * omega_sq;
    return {num, den, root(num / den)};
}

template ResponseCoefficients make_coefficients_in<SoftExtended>();
template ResponseValuesOf<SoftExtended> evaluate_response_in<SoftExtended>(ResponseCoefficients,
                                                                           double);
#if FREQRESP_X87_LONG_DOUBLE
template ResponseCoefficients make_coefficients_in<long double>();
template ResponseValuesOf<long double> evaluate_response_in<long double>(ResponseCoefficients,
                                                                         double);
#endif

ResponseCoefficients make_coefficients() {
    return make_coefficients_in<Extended>();
}

ResponseValues evaluate_response(ResponseCoefficients coefficients, double frequency_khz) {
    return evaluate_response_in<Extended>(coefficients, frequency_khz);
}
