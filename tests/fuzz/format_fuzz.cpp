// Fuzz target: canonical x87 extended values built from the fuzzer's bytes
// (every exponent, subnormals, infinities, NaN, both signs) through
// The formatter, cross-checked against the C library's exact conversion.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "../number_text.hpp"
#include "../reference.hpp"
#include "number_format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 10) {
        return 0;
    }
    std::uint64_t significand = 0;
    std::uint16_t top = 0;
    std::memcpy(&significand, data, 8);
    std::memcpy(&top, data + 8, 2);
    const unsigned biased = top & 0x7FFFu;
    // Canonical encodings only: the integer bit is set exactly when the
    // exponent field is not zero.
    if (biased == 0) {
        significand &= ~(std::uint64_t{1} << 63);
    } else {
        significand |= std::uint64_t{1} << 63;
    }
    const long double value = make_extended((top & 0x8000u) != 0, biased, significand);
    for (const int digits : {2, 3}) {
        if (number_text(value, digits) != reference_format(value, digits)) {
            __builtin_trap();
        }
    }
    return 0;
}
