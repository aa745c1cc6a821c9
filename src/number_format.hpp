#pragma once

#include <cstddef>
#include <string_view>

#include "extended_bits.hpp"

// The printed text of one number, held in place: at most 14 bytes, with room
// behind them (for a line end, and for the formatter's 8-byte copies).
struct NumberText {
    char bytes[24];
    std::size_t size;

    std::string_view view() const { return {bytes, size}; }
};

// The lines of three numbers, each number's text and a line feed: one call
// for the three lines of one value, whose formatting shares one frame.
// Each text is the general notation with six significant digits, from the
// exact value of an extended-precision number (never narrowed to double):
// correctly rounded, ties to even; plain decimal for decimal exponents
// -4..5, otherwise d.ddddde+XXX; trailing zeros dropped; the exponent with at
// least min_exponent_digits digits (3, or 2 for any smaller count). Zero
// gives "0", infinities "inf" and "-inf", a NaN "nan". The text never
// depends on the locale. The values are given by their fields (see
// extended_bits).
struct NumberLines {
    NumberText line[3];
};

NumberLines format_lines(const ExtendedBits& first, const ExtendedBits& second,
                         const ExtendedBits& third, int min_exponent_digits);

#if FREQRESP_X87_LONG_DOUBLE
// The same for x87 long doubles, read from memory as their fields (a copy
// by value would pass through the x87 unit).
NumberLines format_lines(const long double& first, const long double& second,
                         const long double& third, int min_exponent_digits);
#endif
