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
ComponentValues design_values_in() {
    const auto wide = [](double x) { return widen<X>(x); };
    return {R1, R2, L, to_double(wide(std::pow(10.0, -7.0)) * wide(2.7553))};
}

template <typename X>
ResponseCoefficients make_coefficients_in(ComponentValues v) {
    const auto wide = [](double x) { return widen<X>(x); };
    ResponseCoefficients c{};
    c.rcl = to_double(wide(v.R1) * wide(v.C) * wide(v.L));
    c.rrc = to_double(wide(v.R2) * wide(v.R1) * wide(v.C));
    c.r_sum = to_double(wide(v.R2) + wide(v.R1));
    const double im = to_double(wide(c.rrc) + wide(v.L));
    // Squared in double, not in extended precision: the double power
    // function's pow(x, 2.0), which optimising GCC and Clang make x * x, the
    // correctly rounded square on every IEEE platform. Written as that
    // product, so that a build without optimisation (which calls the C
    // library's pow, not correctly rounded for every x) forms the same
    // double for any component values; for the design's the C library's pow
    // agrees (the tests check it).
    c.den_im_sq = im * im;
    c.r1 = v.R1;
    return c;
}

template <typename X>
ResponseCoefficients make_coefficients_in() {
    return make_coefficients_in<X>(design_values_in<X>());
}

// The model's steps in the type X, with X's own operations.
template <typename X>
ResponseValuesOf<X> evaluate_steps(ResponseCoefficients coefficients, double frequency_khz) {
    const auto wide = [](double x) { return widen<X>(x); };
    const X f = wide(frequency_khz);
    // omega = ((f + f) * pi) * 1000, computed as (f * pi) * 2000: the same bits
    // with one addition less on the longest chain of dependent operations
    // (an x87 addition takes about ten cycles). Doubling is exact and
    // commutes with rounding wherever nothing overflows or turns
    // subnormal, and for a double f nothing here comes near either end of
    // the extended range: round(2 f pi) = 2 round(f pi), and then
    // round(2 round(f pi) * 1000) = round(round(f pi) * 2000).
    const X omega = (f * wide(pi)) * wide(2000);
    // omega^2, and rcl omega^2, are the same value at each use: formed once.
    const X omega_sq = square(omega);
    const X rcl_omega_sq = wide(coefficients.rcl) * omega_sq;
    const X a = wide(coefficients.r1) - rcl_omega_sq;
    const X num = square(a) + square(wide(coefficients.rrc) * omega);
    const X b = wide(coefficients.r_sum) - rcl_omega_sq;
    const X den = square(b) + wide(coefficients.den_im_sq) * omega_sq;
    return {num, den, root(num / den)};
}

// The same steps in the software type, on its common path: every operand
// and result a positive normal value, with no test of any but the
// differences' exact zeros. The frequency's sign is dropped (omega only
// enters squared), and so are the signs of a and b, which are only squared.
//
// Why no result can leave the range: the one test on entry asks for a
// normal frequency and normal positive coefficients, each within 2^-1022
// to 2^1024, double's range. Then, in powers of two: omega within 2^-1011
// to 2^1038, omega^2 within 2^-2022 to 2^2076, rcl omega^2 within 2^-3044 to
// 2^3100;
// a difference is below twice its larger operand and, unless zero, at
// least the last place of its smaller one, 2^-63 of it, so a and b lie
// within 2^-3107 to 2^3101; their squares within 2^-6214 to 2^6202, the
// sums within 2^-6214 to 2^6203; the quotient within 2^-12417 to 2^12417
// and its root within 2^-6209 to 2^6209. The format's normal range is
// 2^-16382 to 2^16384, and rounding moves a result by at most a factor of
// two.
namespace {

// The software type's evaluation, inline in both its callers below: the
// program's evaluate_response, where the software type is its type, and
// evaluate_response_in for the tests that compare the two types.
[[gnu::always_inline]] inline ResponseValuesOf<SoftExtended> evaluate_soft(
    ResponseCoefficients coefficients, double frequency_khz) {
    using namespace soft_extended_detail;
    if (!(normal_double(frequency_khz) && positive_normal_double(coefficients.rcl) &&
          positive_normal_double(coefficients.rrc) && positive_normal_double(coefficients.r_sum) &&
          positive_normal_double(coefficients.den_im_sq) &&
          positive_normal_double(coefficients.r1))) [[unlikely]] {
        return evaluate_steps<SoftExtended>(coefficients, frequency_khz);
    }
    bool off = false;
    const Unpacked omega = multiply_positive(
        multiply_positive(magnitude(frequency_khz), magnitude(pi)), magnitude(2000));
    const Unpacked omega_sq = multiply_positive(omega, omega);
    const Unpacked rcl_omega_sq = multiply_positive(magnitude(coefficients.rcl), omega_sq);
    const Unpacked a = subtract_positive(magnitude(coefficients.r1), rcl_omega_sq, off);
    const Unpacked rrc_omega = multiply_positive(magnitude(coefficients.rrc), omega);
    const Unpacked num =
        add_positive(multiply_positive(a, a), multiply_positive(rrc_omega, rrc_omega));
    const Unpacked b = subtract_positive(magnitude(coefficients.r_sum), rcl_omega_sq, off);
    const Unpacked den = add_positive(
        multiply_positive(b, b), multiply_positive(magnitude(coefficients.den_im_sq), omega_sq));
    const Unpacked gain = root_of_quotient(num, den);
    if (off) [[unlikely]] {
        return evaluate_steps<SoftExtended>(coefficients, frequency_khz);
    }
    return {packed(num), packed(den), packed(gain)};
}

}  // namespace

template <>
ResponseValuesOf<SoftExtended> evaluate_response_in<SoftExtended>(ResponseCoefficients coefficients,
                                                                  double frequency_khz) {
    return evaluate_soft(coefficients, frequency_khz);
}

template <typename X>
ResponseValuesOf<X> evaluate_response_in(ResponseCoefficients coefficients, double frequency_khz) {
    return evaluate_steps<X>(coefficients, frequency_khz);
}

template ComponentValues design_values_in<SoftExtended>();
template ResponseCoefficients make_coefficients_in<SoftExtended>(ComponentValues);
template ResponseCoefficients make_coefficients_in<SoftExtended>();
#if FREQRESP_X87_LONG_DOUBLE
template ComponentValues design_values_in<long double>();
template ResponseCoefficients make_coefficients_in<long double>(ComponentValues);
template ResponseCoefficients make_coefficients_in<long double>();
template ResponseValuesOf<long double> evaluate_response_in<long double>(ResponseCoefficients,
                                                                         double);
#endif

ComponentValues design_values() {
    return design_values_in<Extended>();
}

ResponseCoefficients make_coefficients(ComponentValues values) {
    return make_coefficients_in<Extended>(values);
}

ResponseCoefficients make_coefficients() {
    return make_coefficients_in<Extended>();
}

ResponseValues evaluate_response(const ResponseCoefficients& coefficients, double frequency_khz) {
#if FREQRESP_X87_LONG_DOUBLE && !defined(FREQRESP_SOFT_EXTENDED)
    return evaluate_response_in<Extended>(coefficients, frequency_khz);
#else
    return evaluate_soft(coefficients, frequency_khz);
#endif
}
