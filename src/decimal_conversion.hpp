#pragma once

#include <cstddef>

// The longest text convert_decimal takes.
inline constexpr std::size_t decimal_text_capacity = 1024;

struct DecimalConversion {
    double value;     // the text's value correctly rounded, ties to even (when !overflow)
    const char* ptr;  // one past the last byte converted
    bool overflow;    // the magnitude is beyond the range of double; value is unset
};

// Converts the decimal text [first, last): an optional '-', digits with at
// most one '.' and at least one digit, then optionally 'e' or 'E', an
// optional sign and digits; at most decimal_text_capacity bytes. The result
// is correctly rounded and never depends on the locale; a value too small
// for a double is no failure: it is the nearest double (a subnormal, or zero
// with the text's sign). Uses the standard library's std::from_chars where
// it converts floating-point numbers and double arithmetic is not evaluated
// wider, else the C library's strtod_l in the "C" locale.
DecimalConversion convert_decimal(const char* first, const char* last);
