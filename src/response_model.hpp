#pragma once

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
ResponseValues evaluate_response(const ResponseCoefficients& coefficients, double frequency_khz);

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
