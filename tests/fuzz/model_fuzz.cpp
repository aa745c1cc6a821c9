// Fuzz target: the frequency's eight bytes from the fuzzer, evaluated with the
// software extended type and with the x87 unit; every bit of the three values
// must agree (and the coefficients, formed once). Where the input is longer,
// its next 40 bytes replace the coefficients rcl, rrc, r_sum, den_im_sq and
// r1 (as many of them as it holds whole), any finite doubles (the
// software type's common path takes the positive normal ones, and leaves the
// rest). An infinite or NaN one keeps its value: beside a NaN frequency, the
// x87 unit's answer to a signalling NaN coefficient depends on the
// instruction the compiler picks (one taking it from memory does not quiet
// it first), not on the type.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform_io.hpp"
#include "response_model.hpp"

namespace {

bool same(const ExtendedBits& a, const ExtendedBits& b) {
    return a.significand == b.significand && a.biased_exponent == b.biased_exponent &&
           a.negative == b.negative;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool prepared = [] {
        prepare_process();
        return true;
    }();
    (void)prepared;
    static const ResponseCoefficients soft_coefficients = make_coefficients_in<SoftExtended>();
    static const ResponseCoefficients x87_coefficients = make_coefficients_in<long double>();
    if (std::memcmp(&soft_coefficients, &x87_coefficients, sizeof soft_coefficients) != 0) {
        __builtin_trap();
    }
    if (size < 8) {
        return 0;
    }
    double f = 0;
    std::memcpy(&f, data, sizeof f);
    ResponseCoefficients coefficients = soft_coefficients;
    if (size >= 8 + 4 * sizeof(double)) {
        double* const fields[] = {&coefficients.rcl, &coefficients.rrc, &coefficients.r_sum,
                                  &coefficients.den_im_sq, &coefficients.r1};
        const std::size_t count = size >= 8 + 5 * sizeof(double) ? 5 : 4;
        for (std::size_t i = 0; i < count; ++i) {
            double value = 0;
            std::memcpy(&value, data + 8 + 8 * i, sizeof value);
            if (std::isfinite(value)) {
                *fields[i] = value;
            }
        }
    }
    const ResponseValuesOf<SoftExtended> soft = evaluate_response_in<SoftExtended>(coefficients, f);
    const ResponseValuesOf<long double> x87 = evaluate_response_in<long double>(coefficients, f);
    if (!same(extended_bits(soft.num_mag_sq), extended_bits(x87.num_mag_sq)) ||
        !same(extended_bits(soft.den_mag_sq), extended_bits(x87.den_mag_sq)) ||
        !same(extended_bits(soft.gain), extended_bits(x87.gain))) {
        __builtin_trap();
    }
    return 0;
}
