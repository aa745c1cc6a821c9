#pragma once

#include <cstdint>

#include "extended_bits.hpp"

// An x87 80-bit extended value computed in software, with the x87 unit's own
// results at 64-bit precision and rounding to nearest, ties to even: the same
// bits on every platform. Its fields are those of ExtendedBits: the 64-bit
// significand with its explicit integer bit, the 15-bit biased exponent and
// the sign.
//
// The whole format is handled, not only the values the circuit's model meets:
// subnormal results are rounded once, at their own precision (gradual
// underflow), overflow gives an infinity, and invalid operations (inf - inf,
// 0 * inf, 0 / 0, inf / inf, the square root of a negative number) give the
// x87 unit's default NaN, all as the unit does with its exceptions masked. NaN
// operands pass through as the unit passes them (quieted; of two, the one with
// the larger significand).
//
// Every value the functions below make is a canonical encoding: the integer
// bit is set exactly when the biased exponent is not 0. They expect canonical
// operands; the x87 unit's pseudo-denormals and unnormals never arise.
struct SoftExtended {
    std::uint64_t significand;
    int biased_exponent;  // 0: zero or subnormal; 0x7FFF: infinity or NaN
    bool negative;
};

// The value exactly, as loading a double into the x87 unit gives it (a
// signalling NaN comes out quieted).
SoftExtended soft_extended(double value);

// The value rounded to double, ties to even, as storing to a 64-bit memory
// operand does: gradual underflow to double's subnormals, infinity beyond its
// range, a NaN keeps its sign and the top of its payload.
double to_double(SoftExtended value);

// The exact sum, difference, product and quotient, and the exact square root,
// each rounded once to the extended format (64-bit significand, ties to even).
SoftExtended operator+(SoftExtended a, SoftExtended b);
SoftExtended operator-(SoftExtended a, SoftExtended b);
SoftExtended operator*(SoftExtended a, SoftExtended b);
SoftExtended operator/(SoftExtended a, SoftExtended b);
SoftExtended square_root(SoftExtended value);

// The fields, for the formatter.
inline ExtendedBits extended_bits(SoftExtended value) {
    return {value.significand, value.biased_exponent, value.negative};
}
