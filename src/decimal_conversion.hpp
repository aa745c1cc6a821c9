#pragma once

#include <cstdint>

// The most significant digits convert_decimal takes.
inline constexpr int decimal_digits_capacity = 1000;

// A positive decimal number in canonical form: 0.DIGITS x 10^exponent, the
// first digit nonzero.
struct DecimalDigits {
    const char* digits;     // ASCII digits, the first nonzero
    int count;              // 1 .. decimal_digits_capacity of them
    std::int64_t exponent;  // any value: far outside double's range it saturates
};

struct DecimalConversion {
    double value;   // the number correctly rounded, ties to even (when !overflow)
    bool overflow;  // the number is beyond the range of double; value is unset
};

// Converts the number exactly: the result is correctly rounded and never
// depends on the locale; a value too small for a double is no failure: it
// is the nearest double (a subnormal, or +0). Uses the GNU C library's
// strtod_l in the "C" locale; on other C libraries the standard library's
// std::from_chars where it converts floating-point numbers and double
// arithmetic is not evaluated wider, else the C library's strtod_l.
DecimalConversion convert_decimal(DecimalDigits number);
