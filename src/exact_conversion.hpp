#pragma once

// The exact conversions of a short decimal number, mantissa * 10^power with
// a mantissa of at most 19 digits: where one exact double operation, or one
// product with a power of ten, is sure of the correctly rounded double. The
// reader takes them first, and the exact fallback (decimal_conversion) only
// where they cannot decide.

#include <bit>
#include <cfloat>
#include <cstdint>

#include "pow10_table.hpp"
#include "wide_multiply.hpp"

namespace exact_conversion {

// Exact powers of ten in double: 10^0 .. 10^22.
inline constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// mantissa * 10^power correctly rounded to a normal double, for a nonzero
// mantissa, or false where this cannot decide (a result outside the normal
// range, or one within 3 * 2^-10 of its last place of a rounding tie).
//
// One 64x64-bit product P of the normalised mantissa m < 2^64 with the
// mantissa of 10^power from pow10_table (within max_error_units = 3 units in
// its last place of the exact power) is within m * 3 < 3 * 2^64 units of P's
// last bit of the exact product, that is within 3 units of P's high word.
// The double keeps the high word's top 53 bits; the 10 or 11 below them
// (rest) decide its rounding. The exact product lies on the same side of
// the halfway point as P unless P's high word, read to its fraction, lies
// within 3 of it: with rest from half - 3 to half + 2, the exact path
// decides; every other rest rounds as the exact product does.
[[gnu::always_inline]] inline bool convert_by_product(std::uint64_t mantissa, std::int64_t power,
                                                      bool negative, double& value) {
    if (power < -350 || power > 310) {
        return false;  // far outside the range of double
    }
    const int q = static_cast<int>(power);
    const int leading_zeros = std::countl_zero(mantissa);
    const Product128 p = multiply_64x64(mantissa << leading_zeros, pow10_table::mantissa(q));
    // p is in [2^126, 2^128); the double keeps its top 53 bits.
    const int top = static_cast<int>(p.high >> 63);  // 1: p >= 2^127
    const int dropped = 10 + top;                    // bits of the high word below the 53
    const std::uint64_t rest = p.high & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    constexpr std::uint64_t error = pow10_table::max_error_units;
    if (rest - (half - error) < 2 * error) {
        return false;  // too near a tie to tell
    }
    std::uint64_t significand = (p.high >> dropped) + (rest > half ? 1 : 0);
    // floor(log2(value)) before rounding: the product's top bit, scaled.
    int binary_exponent = 126 + top + pow10_table::floor_log2_pow10(q) - 63 - leading_zeros;
    if (significand == std::uint64_t{1} << 53) {  // rounded up to the next power of two
        significand >>= 1;
        ++binary_exponent;
    }
    if (binary_exponent < -1022 || binary_exponent > 1023) {
        return false;  // subnormal, zero or overflow: the exact path decides
    }
    const std::uint64_t bits = (negative ? std::uint64_t{1} << 63 : 0) |
                               static_cast<std::uint64_t>(binary_exponent + 1023) << 52 |
                               (significand & ((std::uint64_t{1} << 52) - 1));
    value = std::bit_cast<double>(bits);
    return true;
}

// mantissa * 10^power correctly rounded, for a mantissa of at most 19
// significant digits, by the first of these that decides: one correctly
// rounded multiplication or division of two exact doubles (a mantissa of at
// most 2^53 with a power of ten up to 10^22; the program's usual input is of
// this kind), a zero, or convert_by_product; false wherever the exact
// fallback must decide.
[[gnu::always_inline]] inline bool convert_short(std::uint64_t mantissa, std::int64_t power,
                                                 bool negative, double& value) {
#if FLT_EVAL_METHOD == 0
    if (mantissa <= (std::uint64_t{1} << 53) && power >= -22 && power <= 22) [[likely]] {
        const double m = static_cast<double>(mantissa);
        const double magnitude =
            power < 0 ? m / exact_powers_of_ten[-power] : m * exact_powers_of_ten[power];
        value = negative ? -magnitude : magnitude;
        return true;
    }
#endif
    if (mantissa == 0) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    return convert_by_product(mantissa, power, negative, value);
}

}  // namespace exact_conversion
