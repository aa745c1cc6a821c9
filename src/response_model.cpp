#include "response_model.hpp"

#include <cmath>

using namespace response_model_detail;

namespace {

#if FREQRESP_X87_LONG_DOUBLE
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

template <>
ResponseValuesOf<SoftExtended> evaluate_response_in<SoftExtended>(ResponseCoefficients coefficients,
                                                                  double frequency_khz) {
    return evaluate_soft(coefficients, frequency_khz);
}

[[gnu::noinline]] ResponseValuesOf<SoftExtended> response_model_detail::evaluate_soft_general(
    const ResponseCoefficients& coefficients, double frequency_khz) {
    return evaluate_steps<SoftExtended>(coefficients, frequency_khz);
}

#if FREQRESP_X87_LONG_DOUBLE
ResponseValuesOf<long double> response_model_detail::evaluate_x87(
    const ResponseCoefficients& coefficients, double frequency_khz) {
    return evaluate_steps<long double>(coefficients, frequency_khz);
}
#endif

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
