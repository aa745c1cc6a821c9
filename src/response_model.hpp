#pragma once

#include <cmath>

#include "extended_bits.hpp"
#include "soft_extended.hpp"

// The circuit: a voltage divider whose output leg is R1 and whose input leg is
// a tank, C across R2 in series with L. With omega = 2 pi f,
//   H(j omega) = [R1 (1 - omega^2 L C) + j omega R1 R2 C]
//                / [(R1 + R2 - omega^2 R1 L C) + j omega (R1 R2 C + L)].

// The extended-precision type of the evaluation: the x87 unit's long double
// where there is one, unless FREQRESP_SOFT_EXTENDED asks for the software
// type; the software type everywhere else. The two give the same bits.
#if FREQRESP_X87_LONG_DOUBLE && !defined(FREQRESP_SOFT_EXTENDED)
using Extended = long double;
#else
using Extended = SoftExtended;
#endif

// Component values, in ohm and henry; the capacitance is formed at start
// (see design_values).
inline constexpr double R1 = 199.12;
inline constexpr double R2 = 306.2;
inline constexpr double L = 0.1044;

// The four component values of a circuit of this shape, in ohm, ohm, henry
// and farad.
struct ComponentValues {
    double R1;
    double R2;
    double L;
    double C;
};

// The coefficients of the response, derived once from the component values.
struct ResponseCoefficients {
    double rcl;        // (R1 C) L: the omega^2 term of both real parts
    double rrc;        // (R2 R1) C: the omega term of the numerator's imaginary part
    double r_sum;      // R2 + R1: the constant term of the denominator's real part
    double den_im_sq;  // ((R2 R1) C + L)^2: square of the omega term of the denominator's imaginary
                       // part
    double r1;         // R1: the constant term of the numerator's real part
};

// The response at one frequency, in extended precision (in the type X).
template <typename X>
struct ResponseValuesOf {
    X num_mag_sq;  // |numerator of H|^2
    X den_mag_sq;  // |denominator of H|^2
    X gain;        // |H|
};

using ResponseValues = ResponseValuesOf<Extended>;

// The circuit's own values: R1, R2 and L as above, and C = 10^-7 * 2.7553
// farad, the double power function's 10^-7 times 2.7553 formed in extended
// precision and rounded to double.
ComponentValues design_values();

// The coefficients of the circuit with the given values. Every product and
// sum is formed in extended precision and rounded to double when stored;
// den_im_sq's sum is then squared in double, the correctly rounded x * x that the
// double power function's pow(x, 2.0) is in an optimising build.
ResponseCoefficients make_coefficients(ComponentValues values);

// The coefficients of the circuit itself: make_coefficients(design_values()).
ResponseCoefficients make_coefficients();

// The response at frequency_khz, any finite double (f and -f give the same
// result). Evaluated wholly in extended precision; no side effects. For every
// finite input all three values are positive and finite. The coefficients by
// reference: the run loop keeps them in memory, and a copy by value would be
// made again on the stack for every frequency.
// Inline, below.
[[gnu::always_inline]] inline ResponseValues evaluate_response(
    const ResponseCoefficients& coefficients, double frequency_khz);

// The same steps in a given extended type: SoftExtended, or long double where
// that is the x87 format. The two give the same bits; the functions above
// use Extended.
template <typename X>
ComponentValues design_values_in();
template <typename X>
ResponseCoefficients make_coefficients_in(ComponentValues values);
template <typename X>
ResponseCoefficients make_coefficients_in();
template <typename X>
ResponseValuesOf<X> evaluate_response_in(ResponseCoefficients coefficients, double frequency_khz);

extern template ComponentValues design_values_in<SoftExtended>();
extern template ResponseCoefficients make_coefficients_in<SoftExtended>(ComponentValues);
extern template ResponseCoefficients make_coefficients_in<SoftExtended>();
// The software type's own: a common path for normal values, the general
// operations where it cannot vouch for its result.
template <>
ResponseValuesOf<SoftExtended> evaluate_response_in<SoftExtended>(ResponseCoefficients coefficients,
                                                                  double frequency_khz);
#if FREQRESP_X87_LONG_DOUBLE
extern template ComponentValues design_values_in<long double>();
extern template ResponseCoefficients make_coefficients_in<long double>(ComponentValues);
extern template ResponseCoefficients make_coefficients_in<long double>();
extern template ResponseValuesOf<long double> evaluate_response_in<long double>(
    ResponseCoefficients, double);
#endif

// ---- The steps at one frequency, inline ----

namespace response_model_detail {

inline constexpr double pi = 3.141592653589793;

// The operations of each extended type that the steps below use beyond + - * /.
// The circuit's squares are the power function's, with exponent 2: on the
// x87 unit that stays std::pow (do not "simplify" it), which GCC and Clang
// make the product x * x rounded once to 64 bits; the software type computes
// that same correctly rounded product in its place. A fused or wider form of
// the square would change bits.
template <typename X>
X widen(double x);

template <>
inline SoftExtended widen<SoftExtended>(double x) {
    return soft_extended(x);
}

inline SoftExtended square(SoftExtended x) {
    return x * x;
}

inline SoftExtended root(SoftExtended x) {
    return square_root(x);
}

#if FREQRESP_X87_LONG_DOUBLE
template <>
inline long double widen<long double>(double x) {
    return x;
}

inline long double square(long double x) {
    return std::pow(x, 2.0L);
}

inline long double root(long double x) {
    return std::sqrt(x);
}
#endif

// The model's steps in the type X, with X's own operations.
template <typename X>
inline ResponseValuesOf<X> evaluate_steps(const ResponseCoefficients& coefficients,
                                          double frequency_khz) {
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
// The general steps in the software type, out of line (response_model.cpp):
// where the common path below cannot vouch for its result.
ResponseValuesOf<SoftExtended> evaluate_soft_general(const ResponseCoefficients& coefficients,
                                                     double frequency_khz);

// The software type's evaluation, inline in both its callers: the
// program's evaluate_response, where the software type is its type, and
// evaluate_response_in for the tests that compare the two types.
[[gnu::always_inline]] inline ResponseValuesOf<SoftExtended> evaluate_soft(
    const ResponseCoefficients& coefficients, double frequency_khz) {
    using namespace soft_extended_detail;
    if (!(normal_double(frequency_khz) && positive_normal_double(coefficients.rcl) &&
          positive_normal_double(coefficients.rrc) && positive_normal_double(coefficients.r_sum) &&
          positive_normal_double(coefficients.den_im_sq) &&
          positive_normal_double(coefficients.r1))) [[unlikely]] {
        return evaluate_soft_general(coefficients, frequency_khz);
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
        return evaluate_soft_general(coefficients, frequency_khz);
    }
    return {packed(num), packed(den), packed(gain)};
}

#if FREQRESP_X87_LONG_DOUBLE
// The steps on the x87 unit, out of line (response_model.cpp): inline, its
// chain of unit operations and their stores cost the run loop more
// registers than the call costs.
ResponseValuesOf<long double> evaluate_x87(const ResponseCoefficients& coefficients,
                                           double frequency_khz);
#endif

}  // namespace response_model_detail

// The software type's steps inline (their integer work then flows into the
// formatter's without a pass through memory), the x87 unit's out of line.
[[gnu::always_inline]] inline ResponseValues evaluate_response(
    const ResponseCoefficients& coefficients, double frequency_khz) {
    using namespace response_model_detail;
#if FREQRESP_X87_LONG_DOUBLE && !defined(FREQRESP_SOFT_EXTENDED)
    return evaluate_x87(coefficients, frequency_khz);
#else
    return evaluate_soft(coefficients, frequency_khz);
#endif
}
