#pragma once

#include <string>

#include "extended_bits.hpp"
#include "number_format.hpp"

// One number's text as the program prints it: the first of the lines that
// format_lines makes (the other two for zeros), without its line feed.
inline std::string number_text(ExtendedBits value, int min_exponent_digits) {
    const NumberLines lines = format_lines(value, {}, {}, min_exponent_digits);
    return {lines.line[0].bytes, lines.line[0].size - 1};
}

#if FREQRESP_X87_LONG_DOUBLE
// The same through the long double interface the x87 program calls.
inline std::string number_text(const long double& value, int min_exponent_digits) {
    const long double zero = 0;
    const NumberLines lines = format_lines(value, zero, zero, min_exponent_digits);
    return {lines.line[0].bytes, lines.line[0].size - 1};
}
#endif
