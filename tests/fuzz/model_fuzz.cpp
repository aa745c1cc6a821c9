// Fuzz target: the frequency's eight bytes from the fuzzer, evaluated with the
// software extended type and with the x87 unit; every bit of the three values
// must agree (and the coefficients, formed once).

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
    const ResponseValuesOf<SoftExtended> soft =
        evaluate_response_in<SoftExtended>(soft_coefficients, f);
    const ResponseValuesOf<long double> x87 =
        evaluate_response_in<long double>(x87_coefficients, f);
    if (!same(extended_bits(soft.num_mag_sq), extended_bits(x87.num_mag_sq)) ||
        !same(extended_bits(soft.den_mag_sq), extended_bits(x87.den_mag_sq)) ||
        !same(extended_bits(soft.gain), extended_bits(x87.gain))) {
        __builtin_trap();
    }
    return 0;
}
