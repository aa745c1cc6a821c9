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

// The general notation with six significant digits, from the exact value of
// an extended-precision number (never narrowed to double): correctly rounded,
// ties to even; plain decimal for decimal exponents -4..5, otherwise
// d.ddddde+XXX; trailing zeros dropped; the exponent with at least
// min_exponent_digits digits (2 or 3). Zero gives "0", infinities "inf" and
// "-inf", a NaN "nan". The text never depends on the locale. The value is
// given by its fields (see extended_bits).
NumberText format_number(ExtendedBits value, int min_exponent_digits);

#if FREQRESP_X87_LONG_DOUBLE
// The same for an x87 long double, read from memory as its fields (a copy
// by value would pass through the x87 unit).
NumberText format_number(const long double& value, int min_exponent_digits);
#endif
