#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "extended_bits.hpp"
#include "wide_multiply.hpp"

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
inline SoftExtended soft_extended(double value);

// The value rounded to double, ties to even, as storing to a 64-bit memory
// operand does: gradual underflow to double's subnormals, infinity beyond its
// range, a NaN keeps its sign and the top of its payload.
double to_double(SoftExtended value);

// The exact sum, difference, product and quotient, and the exact square root,
// each rounded once to the extended format (64-bit significand, ties to even).
inline SoftExtended operator+(SoftExtended a, SoftExtended b);
inline SoftExtended operator-(SoftExtended a, SoftExtended b);
inline SoftExtended operator*(SoftExtended a, SoftExtended b);
inline SoftExtended operator/(SoftExtended a, SoftExtended b);
inline SoftExtended square_root(SoftExtended value);

// The fields, for the formatter.
inline ExtendedBits extended_bits(SoftExtended value) {
    return {value.significand, value.biased_exponent, value.negative};
}

// The operations are inline, so that each use gets its own, well predicted
// branches; what only zeros, subnormals, infinities and NaNs need is out of
// line, in soft_extended.cpp.
namespace soft_extended_detail {

using u64 = std::uint64_t;

inline constexpr int bias = 16383;
inline constexpr int max_biased = 0x7FFF;
inline constexpr u64 top_bit = u64{1} << 63;
inline constexpr u64 quiet_bit = u64{1} << 62;

// A finite nonzero value as significand * 2^(exponent - bias - 63) with the
// significand's top bit set; a subnormal's exponent goes below 1.
struct Unpacked {
    u64 significand;
    int exponent;
};

// Both normal: neither zero, subnormal, infinity nor NaN.
inline bool both_normal(SoftExtended a, SoftExtended b) {
    return static_cast<unsigned>(a.biased_exponent - 1) < max_biased - 1 &&
           static_cast<unsigned>(b.biased_exponent - 1) < max_biased - 1;
}

// (high, low) shifted right by n >= 0, the bits shifted out kept as one
// sticky bit in bit 0 (enough for rounding: it stays below the rounding bit).
// Without a branch: the shift of a sum's smaller operand is data, spread
// over the whole range for the circuit's operands, and would mispredict.
// With s = n mod 64, each range of n takes its words from the same three
// shifts by s: below 64 places (high >> s, carried), from 64 to 127
// (high >> s alone, everything of low lost), from 128 up (nothing kept).
inline void shift_right_sticky(u64& high, u64& low, int n) {
    const int s = n & 63;
    const u64 carried = (high << 1) << (63 - s);  // high's bits that go below it: 0 for s = 0
    const u64 high_kept = high >> s;
    const u64 low_kept = (low >> s) | carried;
    const u64 low_lost = (low << 1) << (63 - s);
    const bool below_64 = n < 64;
    const bool below_128 = n < 128;
    const u64 lost = below_64 ? low_lost : below_128 ? (low | carried) : (high | low);
    const u64 kept = below_64 ? low_kept : below_128 ? high_kept : 0;
    low = kept | static_cast<u64>(lost != 0);
    high = below_64 ? high_kept : 0;
}

// The rounding of a value at the edges of the range: exponent below 1 (a
// subnormal or zero) or from 0x7FFE up (where rounding may overflow).
[[gnu::const]] SoftExtended round_and_pack_edge(bool negative, int exponent, u64 high, u64 low);

// The value (high + low / 2^64) * 2^(exponent - bias - 63), high's top bit
// set, rounded to the format: ties to even on low, subnormal when the exponent
// is below 1 (shifted first, so that it is rounded once), infinity above the
// range. The rounding itself is branch-free: its direction is data.
inline SoftExtended round_and_pack(bool negative, int exponent, u64 high, u64 low) {
    if (static_cast<unsigned>(exponent - 1) >= max_biased - 2) [[unlikely]] {
        return round_and_pack_edge(negative, exponent, high, low);
    }
    const u64 up = (low >> 63) & (static_cast<u64>((low << 1) != 0) | (high & 1));
    high += up;
    const u64 carry = static_cast<u64>(high == 0);  // up to the next power of two
    high |= carry << 63;
    return {high, exponent + static_cast<int>(carry), negative};
}

// The larger of two magnitudes first: `swapped` says that b was. Without a
// branch: which one it is, is data.
struct Ordered {
    Unpacked big;
    Unpacked small;
    bool swapped;
};

// By exponent alone, which is enough for a sum.
inline Ordered by_exponent(Unpacked a, Unpacked b) {
    const bool swap = a.exponent < b.exponent;
    return {{swap ? b.significand : a.significand, swap ? b.exponent : a.exponent},
            {swap ? a.significand : b.significand, swap ? a.exponent : b.exponent},
            swap};
}

// By magnitude, as a difference needs.
inline Ordered by_magnitude(Unpacked a, Unpacked b) {
    const bool swap =
        (a.exponent < b.exponent) | ((a.exponent == b.exponent) & (a.significand < b.significand));
    return {{swap ? b.significand : a.significand, swap ? b.exponent : a.exponent},
            {swap ? a.significand : b.significand, swap ? a.exponent : b.exponent},
            swap};
}

// A result before its rounding: (high + low / 2^64) * 2^(exponent - bias - 63),
// high's top bit set, as round_and_pack and round_positive take it.
struct Unrounded {
    int exponent;
    u64 high;
    u64 low;
};

// big + small, for big's exponent at least small's.
inline Unrounded aligned_sum(Unpacked big, Unpacked small) {
    u64 b_high = small.significand;
    u64 b_low = 0;
    shift_right_sticky(b_high, b_low, big.exponent - small.exponent);
    u64 high = big.significand + b_high;
    // A carry out of the top bit: one place to the right. The bit of b_low
    // shifted out then is 0, so nothing is lost: a carry needs b_high
    // nonzero, so a shift below 64, and then b_low is small's significand
    // moved up by 64 - shift >= 1 places, its last bit 0.
    const u64 carry = static_cast<u64>(high < big.significand);
    const u64 carry_mask = 0 - carry;
    const u64 low = (b_low >> carry) | ((high << 63) & carry_mask);
    high = (high >> carry) | (top_bit & carry_mask);
    return {big.exponent + static_cast<int>(carry), high, low};
}

// big - small, for big above small.
inline Unrounded aligned_difference(Unpacked big, Unpacked small) {
    u64 b_high = small.significand;
    u64 b_low = 0;
    shift_right_sticky(b_high, b_low, big.exponent - small.exponent);
    // Exact where the shift was at most 1; beyond that the result keeps its
    // top bit within one place, and the sticky bit stays below the rounding
    // bit.
    u64 low = 0 - b_low;
    u64 high = big.significand - b_high - static_cast<u64>(b_low != 0);
    int exponent = big.exponent;
    if (high == 0) [[unlikely]] {
        high = low;
        low = 0;
        exponent -= 64;
    }
    const int shift = std::countl_zero(high);
    high = (high << shift) | ((low >> 1) >> (63 - shift));
    low <<= shift;
    return {exponent - shift, high, low};
}

// |a| + |b| with the sign given.
inline SoftExtended add_magnitudes(Unpacked a, Unpacked b, bool negative) {
    const Ordered o = by_exponent(a, b);
    const Unrounded r = aligned_sum(o.big, o.small);
    return round_and_pack(negative, r.exponent, r.high, r.low);
}

// |a| - |b| with a's sign.
inline SoftExtended subtract_magnitudes(Unpacked a, Unpacked b, bool negative) {
    const Ordered o = by_magnitude(a, b);
    if (o.big.exponent == o.small.exponent && o.big.significand == o.small.significand)
        [[unlikely]] {
        return {0, 0, false};  // an exact zero is positive when rounding to nearest
    }
    const Unrounded r = aligned_difference(o.big, o.small);
    return round_and_pack(negative != o.swapped, r.exponent, r.high, r.low);
}

inline SoftExtended multiply_unpacked(Unpacked x, Unpacked y, bool negative) {
    Product128 p = multiply_64x64(x.significand, y.significand);
    int exponent = x.exponent + y.exponent - bias + 1;
    const int shift = static_cast<int>(1 - (p.high >> 63));  // 1 when the product is below 2^127
    p.high = (p.high << shift) | ((p.low >> 1) >> (63 - shift));
    p.low <<= shift;
    exponent -= shift;
    return round_and_pack(negative, exponent, p.high, p.low);
}

// A near conversion for the estimates below, through a signed 64-bit word
// (a single instruction, where an unsigned one branches on the top bit).
inline double approximate(u64 x) {  // within 2^-52 of x, plus 2
    return static_cast<double>(static_cast<std::int64_t>(x >> 1)) * 2.0;
}

// (high:low) - p, modulo 2^128: the remainder of an estimate.
inline Product128 less_product(u64 high, u64 low, Product128 p) {
    return {high - p.high - static_cast<u64>(low < p.low), low - p.low};
}

// The quotient (high:low) / divisor and its remainder, exactly, for a divisor
// with its top bit set and high below it, so that the quotient fits in 64
// bits, in portable C++ (no 128-by-64-bit division), straight-line but for
// a last step that is almost never taken.
//
// First estimate: high 2^64 / divisor in double arithmetic, formed at half
// scale so that it converts as a signed word; within 2^13 + 4 of the
// quotient, so that the remainder R of the estimate has |R| < 2^78 and
// R / 2^15 fits a signed word. Second: the estimate plus floor(R / divisor),
// the floor taken by truncating above zero (R / divisor is above -2^21);
// its error is below 2^-31, so it is the quotient but where R / divisor lies
// that close to an integer. The exact remainder of the second decides
// the last step.
struct Division {
    u64 quotient;
    u64 remainder;
};

// floor(x + offset) for x + offset above -2^21 and below 2^21, by
// truncating above zero: one conversion. The sum is rounded first, so the
// result may be one more where x + offset lies within 2^-32 of an integer
// above it; every caller checks its result by an exact remainder.
inline std::int64_t floor_near(double x, double offset) {
    return static_cast<std::int64_t>(x + (2097152.0 + offset)) - 2097152;
}

// The first estimate of (high:low) / divisor, as above, and the step that
// follows it: floor(R / divisor + offset) for the estimate's remainder R,
// offset 0 for the step to the floor of the quotient, 1/2 for the step to
// its nearest integer.
struct QuotientStep {
    u64 first;
    std::int64_t step;
};

inline QuotientStep quotient_step(u64 high, u64 low, u64 divisor, double offset) {
    // The halves of high and the divisor as signed words: the same ratio,
    // and no doubling on the way to the estimate.
    constexpr double two_63 = 9223372036854775808.0;
    const double divisor_half = static_cast<double>(static_cast<std::int64_t>(divisor >> 1));
    const double high_half = static_cast<double>(static_cast<std::int64_t>(high >> 1));
    const double half = high_half * two_63 / divisor_half;
    const double step_scale = 16384.0 / divisor_half;  // 2^15 / divisor, formed meanwhile
    const u64 first =
        half >= two_63 ? ~u64{0} : static_cast<u64>(static_cast<std::int64_t>(half)) << 1;
    const Product128 rem = less_product(high, low, multiply_64x64(first, divisor));
    const auto scaled = static_cast<std::int64_t>((rem.high << 49) | (rem.low >> 15));
    return {first, floor_near(static_cast<double>(scaled) * step_scale, offset)};
}

inline Division divide_128_by_64_portable(u64 high, u64 low, u64 divisor) {
    const QuotientStep e = quotient_step(high, low, divisor, 0.0);
    u64 q = e.first;
    const u64 next = q + static_cast<u64>(e.step);
    q = next |
        (0 - (static_cast<u64>(e.step > 0) & static_cast<u64>(next < q)));  // not past 2^64 - 1
    const Product128 p = multiply_64x64(q, divisor);
    Product128 rem = less_product(high, low, p);
    // Now -divisor <= remainder < 2 divisor, almost always 0 <= remainder < divisor.
    if (static_cast<std::int64_t>(rem.high) < 0) [[unlikely]] {
        --q;
        rem.low += divisor;
    } else if (rem.high != 0 || rem.low >= divisor) [[unlikely]] {
        ++q;
        rem.low -= divisor;
    }
    return {q, rem.low};
}

// The same, by the processor's own 128-by-64-bit division where it has one
// (x86-64), else by the portable form. The two give the same words for all
// inputs that meet the conditions.
inline Division divide_128_by_64(u64 high, u64 low, u64 divisor) {
#if defined(__x86_64__)
    u64 quotient = 0;
    u64 remainder = 0;
    __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor));
    return {quotient, remainder};
#else
    return divide_128_by_64_portable(high, low, divisor);
#endif
}

// The dividend of x / y over 128 bits, x's significand placed so that the
// quotient of the significands has exactly 64 bits: one place to the right
// where it is at least y's, as a shift by a count of 0 or 1 (which is
// larger is data). `exponent` is the quotient's.
struct Dividend {
    u64 high;
    u64 low;
    int exponent;
};

inline Dividend dividend(Unpacked x, Unpacked y) {
    const u64 shift = static_cast<u64>(x.significand >= y.significand);
    return {x.significand >> shift, (x.significand << 63) & (0 - shift),
            x.exponent - y.exponent + bias - 1 + static_cast<int>(shift)};
}

inline SoftExtended divide_unpacked(Unpacked x, Unpacked y, bool negative) {
    const Dividend n = dividend(x, y);
    const Division d = divide_128_by_64(n.high, n.low, y.significand);
    // The rest of the quotient, remainder / divisor, as a rounding word: its
    // top bit says at least a half, any lower bit says more than that. (It is
    // never exactly a half: the quotient of two 64-bit significands has no
    // 65th bit alone.)
    const u64 other = y.significand - d.remainder;
    const u64 rest = (static_cast<u64>(d.remainder >= other) << 63) |
                     (static_cast<u64>(d.remainder != other) & static_cast<u64>(d.remainder != 0));
    return round_and_pack(negative, n.exponent, d.quotient, rest);
}

// The radicand of a root: for a value significand 2^(k - 63), the
// significand over 128 bits, shifted so that k's parity is taken into it:
// the root of n / 2^126 times 2^(k div 2).
struct Radicand {
    u64 high;
    u64 low;
};

inline Radicand radicand(u64 significand, int k) {
    const u64 even = static_cast<u64>((k & 1) == 0);  // a shift by 0 or 1: k's parity is data
    return {significand >> even, (significand << 63) & (0 - even)};
}

// The largest double below 2^63, where an estimate of a root below 2^64,
// halved, is kept so that it converts as a signed word.
inline constexpr double below_two_63 = 9223372036854774784.0;

// The root's first estimate in double arithmetic, halved: sqrt(high) 2^32 =
// sqrt(high / 2) (sqrt(2) 2^31) 2, formed at half scale so that it
// converts as a signed word; within 2^13 of the integer root of the
// radicand high:low, which is below 2^64 (each of the conversion, the root
// and the product is within 2^-53, and the low word moves the root by less
// than 1).
inline double root_estimate_half(u64 high) {
    constexpr double root_two_scale = 1.4142135623730951 * 2147483648.0;
    return std::min(
        std::sqrt(static_cast<double>(static_cast<std::int64_t>(high >> 1))) * root_two_scale,
        below_two_63);
}

inline SoftExtended root_unpacked(Unpacked x) {
    // The value is x.significand / 2^63 * 2^k; the radicand n, 128 bits with
    // one of its top two bits set, has the root of n / 2^126 times
    // 2^(k div 2).
    const int k = x.exponent - bias;
    const auto [high, low] = radicand(x.significand, k);
    const int exponent = (k >> 1) + bias;

    // The first estimate; then the exact remainder n - root^2, over 2 root,
    // gives the rest of the root but where n is within about 2^-30 of a
    // square boundary; the exact remainder then decides the last step.
    const double half = root_estimate_half(high);
    u64 root = static_cast<u64>(static_cast<std::int64_t>(half)) << 1;
    const double step_scale = 65536.0 / half;  // 2^18 / (4 half), formed meanwhile
    Product128 square = multiply_64x64(root, root);
    Product128 rem = less_product(high, low, square);
    // The remainder, below 2^81 in magnitude, over 2^18 as a signed word;
    // the step floored by truncating above zero.
    const auto scaled = static_cast<std::int64_t>((rem.high << 46) | (rem.low >> 18));
    const std::int64_t step = floor_near(static_cast<double>(scaled) * step_scale, 0.0);
    const u64 next = root + static_cast<u64>(step);
    root = next | (0 - (static_cast<u64>(step > 0) & static_cast<u64>(next < root)));
    square = multiply_64x64(root, root);
    rem = less_product(high, low, square);
    // Now the remainder is within one step of [0, 2 root]: move the root by
    // one where it is not.
    if (static_cast<std::int64_t>(rem.high) < 0) [[unlikely]] {
        --root;                        // remainder + 2 root + 1
        const u64 add = 2 * root + 1;  // may exceed 64 bits: add its carry
        const u64 carry = (root >> 63);
        const u64 sum = rem.low + add;
        rem.high += carry + static_cast<u64>(sum < rem.low);
        rem.low = sum;
    } else {
        // remainder > 2 root: subtract 2 root + 1 (as 65 bits)
        const u64 twice_high = root >> 63;
        const u64 twice_low = 2 * root + 1;
        const bool above =
            rem.high > twice_high || (rem.high == twice_high && rem.low > twice_low - 1);
        if (above) [[unlikely]] {
            rem.high -= twice_high + static_cast<u64>(rem.low < twice_low);
            rem.low -= twice_low;
            ++root;
        }
    }
    // The root rounds up when the remainder exceeds root (the true root is
    // then past root + 1/2; it is never exactly there).
    root += static_cast<u64>(rem.high != 0 || rem.low > root);
    if (root == 0) [[unlikely]] {
        return {top_bit, exponent + 1, false};
    }
    return {root, exponent, false};
}

// The operations where an operand is zero, subnormal, infinite or NaN. Like
// everything here they depend on their operands alone ([[gnu::const]]), so
// that the compiler may compute a repeated operation once.
[[gnu::const]] SoftExtended add_special(SoftExtended a, SoftExtended b);
[[gnu::const]] SoftExtended multiply_special(SoftExtended a, SoftExtended b);
[[gnu::const]] SoftExtended divide_special(SoftExtended a, SoftExtended b);
[[gnu::const]] SoftExtended root_special(SoftExtended value);
[[gnu::const]] SoftExtended widen_special(double value);
[[gnu::const]] SoftExtended propagate_nan(SoftExtended a, SoftExtended b);

// The common path of a chain of operations on positive normal values, as
// the circuit's model makes them. Each operation takes positive normal
// operands (top bit set, biased exponent from 1 to 0x7FFE) and gives the
// exact result rounded once to the format, as the operators above do, with
// no test of its operands and none of its result's exponent: the caller
// keeps every exponent far inside the range (see evaluate_response_in),
// where nothing is subnormal and nothing overflows. A difference that is
// exactly zero sets `off` instead; the caller then redoes the whole chain
// with the operators above. Every result, off or not, is again a positive
// normal value, so that the chain goes on without a branch.
struct Positive {
    u64 significand;
    int exponent;
};

// Whether a double is normal (neither zero, subnormal, infinite nor NaN),
// and whether it is also positive: its bits less the smallest normal's are
// then below the largest finite's less the smallest normal's, the sign
// shifted out for the first.
inline bool normal_double(double value) {
    u64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits << 1) - (u64{1} << 53) < (u64{0x7FE} << 53);
}

inline bool positive_normal_double(double value) {
    u64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits - (u64{1} << 52) < (u64{0x7FE} << 52);
}

// |value|, exactly, for a normal double.
inline Positive positive_magnitude(double value) {
    u64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return {top_bit | (bits << 11), static_cast<int>((bits >> 52) & 0x7FF) - 1023 + bias};
}

// An exact tie of round_positive, out of line so that the common path keeps
// a branch that is not taken rather than a select that is always computed.
[[gnu::cold, gnu::noinline]] inline u64 round_tie(u64 rounded_up) {
    return rounded_up & ~u64{1};  // to even: back down where high was even
}

// A significand of all ones rounded up: the next power of two.
[[gnu::cold, gnu::noinline]] inline Positive round_carry(int exponent) {
    return {top_bit, exponent + 1};
}

// The value (high + low / 2^64) * 2^(exponent - bias - 63), high's top bit
// set, rounded to nearest, ties to even: up by low's top bit, but for an
// exact tie (low a half), which goes to the even one of high and high + 1.
// The increment carries on into the next power of two only from a
// significand of all ones. Both tests are almost never taken.
inline Positive round_positive(int exponent, u64 high, u64 low) {
    high += low >> 63;
    if (low == top_bit) [[unlikely]] {
        high = round_tie(high);
    }
    if (high == 0) [[unlikely]] {
        return round_carry(exponent);
    }
    return {high, exponent};
}

inline Positive multiply_positive(Positive x, Positive y) {
    const Product128 p = multiply_64x64(x.significand, y.significand);
    // A product below 2^127 moves one place to the left: a shift by a count
    // of 0 or 1, taken from its top bit, and not a choice between two forms,
    // which the compiler makes a branch: on inputs that do not repeat, that
    // is mispredicted on about every other product.
    const u64 below = 1 - (p.high >> 63);
    const u64 high = (p.high << below) | ((p.low >> 63) & below);
    const u64 low = p.low << below;
    return round_positive(x.exponent + y.exponent - bias + 1 - static_cast<int>(below), high, low);
}

inline Positive add_positive(Positive a, Positive b) {
    const Ordered o = by_exponent({a.significand, a.exponent}, {b.significand, b.exponent});
    const Unrounded r = aligned_sum(o.big, o.small);
    return round_positive(r.exponent, r.high, r.low);
}

// |a - b|: the sign of a difference that the chain only squares.
inline Positive subtract_positive(Positive a, Positive b, bool& off) {
    const Ordered o = by_magnitude({a.significand, a.exponent}, {b.significand, b.exponent});
    if (o.big.exponent == o.small.exponent && o.big.significand == o.small.significand)
        [[unlikely]] {
        off = true;  // an exact zero
        return {o.big.significand, o.big.exponent};
    }
    const Unrounded r = aligned_difference(o.big, o.small);
    return round_positive(r.exponent, r.high, r.low);
}

// The quotient by an estimate in double arithmetic (quotient_step, as
// divide_128_by_64_portable takes it) and one step to the nearest integer of
// dividend / divisor, the 64-bit result itself, with no 128-by-64-bit
// division. One exact test of its remainder decides whether it is that:
// |remainder| <= h with h = (divisor - 1) / 2 is |remainder| < divisor / 2
// (a quotient is never exactly halfway: the quotient of two 64-bit
// significands has no 65th bit alone). Where it is not (the quotient
// within about 2^-30 of a rounding boundary, or one that rounds up to
// 2^64), divide_unpacked decides.
[[gnu::always_inline]] inline Positive divide_positive_portable(Positive x, Positive y) {
    const Dividend n = dividend({x.significand, x.exponent}, {y.significand, y.exponent});
    const u64 divisor = y.significand;
    // The step to the nearest integer: floor(R / divisor + 1/2).
    const QuotientStep e = quotient_step(n.high, n.low, divisor, 0.5);
    const u64 quotient = e.first + static_cast<u64>(e.step);
    const Product128 rem = less_product(n.high, n.low, multiply_64x64(quotient, divisor));
    // remainder + h within [0, 2h], as a 128-bit word.
    const u64 h = (divisor - 1) >> 1;
    const u64 sum = rem.low + h;
    const u64 sum_high = rem.high + static_cast<u64>(sum < rem.low);
    if (sum_high != 0 || sum > 2 * h) [[unlikely]] {
        const SoftExtended r =
            divide_unpacked({x.significand, x.exponent}, {y.significand, y.exponent}, false);
        return {r.significand, r.biased_exponent};
    }
    return {quotient, n.exponent};
}

// The quotient, on the processor's 128-by-64-bit division where it has one
// (x86-64, where that measures faster than the estimate), else by the
// estimate; the two give the same result.
inline Positive divide_positive(Positive x, Positive y) {
#if !defined(__x86_64__)
    return divide_positive_portable(x, y);
#else
    const Dividend n = dividend({x.significand, x.exponent}, {y.significand, y.exponent});
    const Division d = divide_128_by_64(n.high, n.low, y.significand);
    // Up by one where the remainder is at least half the divisor. It is
    // never exactly half (see divide_unpacked), so there is no tie, and the
    // quotient never rounds up to 2^64 (see root_of_quotient), so there is
    // no carry: no test at all, where the rounding's direction is data.
    return {d.quotient + static_cast<u64>(d.remainder >= y.significand - d.remainder), n.exponent};
#endif
}

// The nearest integer to the root of n = high:low (n from 2^126 up), from
// a first estimate 2 half within 2^13 of it: one step, then one exact test
// of the remainder. `nearest` is false where the step missed (n within about
// 2^-35 of a rounding boundary, or a root that rounds up to 2^64).
//
// The step is floor(R / (2 first) + 1/2) for the remainder R = n - first^2,
// within 2^-35 of the true offset of the root plus 1/2 (the estimate's
// error is at most 2^13, so the step's second-order term, R^2 / (8
// first^3), is below 2^-36). It is taken in integers as floor(u / (2
// first)) - 2^15 with u = R + first + 2^16 first, which lies within 0 to
// 2^81 (|R| < 2^78 and first below 2^64), so that u / 2^17 fits a word:
// u is n less first (first - 2^16 - 1), one product formed beside n, and
// the quotient by 2 first is the high word of its product with
// 2^123 / first, 2^43 times too large.
struct RootStep {
    u64 root;
    bool nearest;
};

inline RootStep nearest_root(u64 high, u64 low, double half) {
    const u64 first = static_cast<u64>(static_cast<std::int64_t>(half)) << 1;
    const auto reciprocal = static_cast<u64>(static_cast<std::int64_t>(0x1p122 / half));
    const Product128 t = multiply_64x64(first, first - 65537);
    const Product128 u = less_product(high, low, t);
    const u64 scaled = (u.high << 47) | (u.low >> 17);
    const u64 root = first - 32768 + (multiply_64x64(scaled, reciprocal).high >> 43);
    const Product128 square = multiply_64x64(root, root);
    const Product128 rem = less_product(high, low, square);
    // n - root^2 within (-root, root] is (root - 1/2)^2 < n < (root + 1/2)^2
    // (neither bound is an integer). As 128 bits, v = remainder + root - 1
    // is then below 2 root, which is 2^64 + (2 root mod 2^64) for a root
    // from 2^63 up. Tested without a branch: the remainder's sign, and so
    // v's high word, is data.
    const u64 sum = rem.low + root;
    const u64 v_high = rem.high + static_cast<u64>(sum < rem.low) - static_cast<u64>(sum == 0);
    const u64 v_low = sum - 1;
    const bool nearest =
        (root >= top_bit) & ((v_high == 0) | ((v_high == 1) & (v_low < (root << 1))));
    return {root, nearest};
}

// The root of a positive normal value, always normal and far from both
// ends of the range: the first estimate as root_unpacked's, then
// nearest_root. Where that misses, root_unpacked decides.
[[gnu::always_inline]] inline Positive root_positive(Positive x) {
    const int k = x.exponent - bias;
    const Radicand n = radicand(x.significand, k);
    const RootStep r = nearest_root(n.high, n.low, root_estimate_half(n.high));
    if (!r.nearest) [[unlikely]] {
        const SoftExtended e = root_unpacked({x.significand, x.exponent});
        return {e.significand, e.biased_exponent};
    }
    return {r.root, (k >> 1) + bias};
}

// The root of the quotient x / y, as root_positive(divide_positive(x, y))
// gives it, but with the root's first estimate formed beside the division
// and not after it: from the two operands in double arithmetic, the root
// of their ratio, known to 2^-52 before the quotient is. The quotient q,
// rounded to 64 bits, is within 2^-64 of the ratio, so the estimate is
// within 2^13 of the root of q's radicand, as root_positive's own is (each
// of the two conversions, the ratio and the root is within 2^-53). The
// parity of q's exponent is known from the operands too: q never rounds up
// to the next power of two, since x 2^(64 - shift) / y is at most 2^64 - 1
// (for x below y it is at most 2^64 (1 - 1/y); from y up, x 2^63 / y is x
// itself for y = 2^63, and below 2^64 - 2 for any larger y). Where
// nearest_root misses, root_positive decides.
[[gnu::always_inline]] inline Positive root_of_quotient(Positive x, Positive y) {
    const bool shift = x.significand >= y.significand;
    const int k = x.exponent - y.exponent - 1 + static_cast<int>(shift);  // q's, less the bias
    // q is within 2^-64 of (x / y) 2^(64 - shift), its radicand is
    // q 2^(63 + odd), and that is 4 t for t = (x / y) 2^(125 + odd - shift);
    // the power of two is made from its bits (a choice of three constants
    // would be a branch on data).
    const int scale = (k & 1) + 1 - static_cast<int>(shift);
    const double ratio = static_cast<double>(static_cast<std::int64_t>(x.significand >> 1)) /
                         static_cast<double>(static_cast<std::int64_t>(y.significand >> 1));
    const double t = ratio * std::bit_cast<double>(static_cast<u64>(1023 + 124 + scale) << 52);
    const double half = std::min(std::sqrt(t), below_two_63);
    const Positive q = divide_positive(x, y);
    assert(q.exponent == k + bias);
    const Radicand n = radicand(q.significand, k);
    const RootStep r = nearest_root(n.high, n.low, half);
    if (!r.nearest) [[unlikely]] {
        return root_positive(q);
    }
    return {r.root, (k >> 1) + bias};
}

inline SoftExtended packed(Positive x) {
    return {x.significand, x.exponent, false};
}

inline bool is_nan(SoftExtended x) {
    return x.biased_exponent == max_biased && (x.significand << 1) != 0;
}

inline SoftExtended add_signed(SoftExtended a, SoftExtended b) {
    if (!both_normal(a, b)) [[unlikely]] {
        return add_special(a, b);
    }
    const Unpacked x{a.significand, a.biased_exponent};
    const Unpacked y{b.significand, b.biased_exponent};
    if (a.negative == b.negative) {
        return add_magnitudes(x, y, a.negative);
    }
    return subtract_magnitudes(x, y, a.negative);
}

}  // namespace soft_extended_detail

inline SoftExtended soft_extended(double value) {
    using namespace soft_extended_detail;
    u64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    if (exponent == 0 || exponent == 0x7FF) [[unlikely]] {
        return widen_special(value);
    }
    return {top_bit | (bits << 11), exponent - 1023 + bias, (bits >> 63) != 0};
}

inline SoftExtended operator+(SoftExtended a, SoftExtended b) {
    return soft_extended_detail::add_signed(a, b);
}

inline SoftExtended operator-(SoftExtended a, SoftExtended b) {
    using namespace soft_extended_detail;
    if (is_nan(b)) [[unlikely]] {
        return propagate_nan(a, b);  // the NaN keeps its sign
    }
    b.negative = !b.negative;
    return add_signed(a, b);
}

inline SoftExtended operator*(SoftExtended a, SoftExtended b) {
    using namespace soft_extended_detail;
    if (!both_normal(a, b)) [[unlikely]] {
        return multiply_special(a, b);
    }
    return multiply_unpacked({a.significand, a.biased_exponent}, {b.significand, b.biased_exponent},
                             a.negative != b.negative);
}

inline SoftExtended operator/(SoftExtended a, SoftExtended b) {
    using namespace soft_extended_detail;
    if (!both_normal(a, b)) [[unlikely]] {
        return divide_special(a, b);
    }
    return divide_unpacked({a.significand, a.biased_exponent}, {b.significand, b.biased_exponent},
                           a.negative != b.negative);
}

inline SoftExtended square_root(SoftExtended value) {
    using namespace soft_extended_detail;
    if (value.negative || !both_normal(value, value)) [[unlikely]] {
        return root_special(value);
    }
    return root_unpacked({value.significand, value.biased_exponent});
}
