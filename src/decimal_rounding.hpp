#pragma once

#include <cstdint>

#include "extended_bits.hpp"

// A positive value rounded to six significant decimal digits:
// digits * 10^(exponent - 5), with 100000 <= digits <= 999999, so that
// exponent is the power of ten of the first digit.
struct SixDigits {
    std::uint32_t digits;
    int exponent;
};

// Rounds the magnitude of a finite nonzero value given by its fields (the
// sign is ignored) to six significant digits, correctly rounded from its
// exact binary value: to nearest, an exact tie to the even digit. Fast: one
// 64-bit multiplication by a power of ten from a table, and exact big-integer
// arithmetic only when the result lies too close to a tie to decide.
SixDigits round_six_digits(ExtendedBits bits);

// The same result by exact big-integer arithmetic alone; slow, for checking.
SixDigits round_six_digits_exact(ExtendedBits bits);
