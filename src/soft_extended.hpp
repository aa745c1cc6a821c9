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
// bits on every platform. It works in two tiers, which share one unpacked
// record (soft_extended_detail::Unpacked), one rounding core (rounded) and one
// sticky shift (shift_right_sticky), and so one derivation of each result:
//
// - The general operations, the operators and square_root below, take the
//   whole format: signs, zeros, subnormals, infinities and NaNs, results that
//   underflow or overflow. Their common case is inline; what only the edges
//   of the format need is out of line, in soft_extended.cpp.
// - The common path, the *_positive operations of soft_extended_detail, takes
//   a chain of positive normal values that its caller keeps far inside the
//   range, as the circuit's model makes them (see evaluate_response_in), with
//   no test of its operands and none of its results' exponents. Where it
//   cannot vouch for a result (an exact zero difference), it says so, and the
//   caller redoes the chain with the general operations.
//
// The whole format is handled, not only the values the circuit's model meets:
// subnormal results are rounded once, at their own precision (gradual
// underflow), overflow gives an infinity, and invalid operations (inf - inf,
// 0 * inf, 0 / 0, inf / inf, the square root of a negative number) give the
// x87 unit's default NaN, all as the unit does with its exceptions masked. NaN
// operands pass through as the unit passes them (quieted; of two, the one with
// the larger significand).
//
// A value is the record of its fields, ExtendedBits: the 64-bit significand
// with its explicit integer bit, the 15-bit biased exponent and the sign, as
// the formatter takes them. Every value the functions below make is a
// canonical encoding: the integer bit is set exactly when the biased exponent
// is not 0. They expect canonical operands; the x87 unit's pseudo-denormals
// and unnormals never arise.
using SoftExtended = ExtendedBits;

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

// The fields, for the formatter: the value itself.
inline ExtendedBits extended_bits(SoftExtended value) {
    return value;
}

namespace soft_extended_detail {

using u64 = std::uint64_t;

using extended_format::bias;
using extended_format::max_biased;
inline constexpr u64 top_bit = extended_format::integer_bit;
inline constexpr u64 quiet_bit = u64{1} << 62;

// A finite nonzero magnitude as significand * 2^(exponent - bias - 63) with
// the significand's top bit set: a normal value's exponent is its biased
// exponent, a subnormal's goes below 1.
struct Unpacked {
    u64 significand;
    int exponent;
};

// The magnitude of a normal value.
inline Unpacked magnitude(SoftExtended x) {
    return {x.significand, x.biased_exponent};
}

// A normal magnitude with its sign.
inline SoftExtended packed(Unpacked x, bool negative = false) {
    return {x.significand, x.exponent, negative};
}

// Both normal: neither zero, subnormal, infinity nor NaN.
inline bool both_normal(SoftExtended a, SoftExtended b) {
    return extended_format::normal_exponent(a.biased_exponent) &&
           extended_format::normal_exponent(b.biased_exponent);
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

// A result before its rounding: (high + low / 2^64) * 2^(exponent - bias - 63),
// high's top bit set, low the bits below high's last place (any of them
// below low's own last place folded into it as a sticky bit).
struct Unrounded {
    int exponent;
    u64 high;
    u64 low;
};

// An exact tie of round_word, out of line so that the callers keep a branch
// that is not taken rather than a select that is always computed.
[[gnu::cold, gnu::noinline]] inline u64 round_tie(u64 rounded_up) {
    return rounded_up & ~u64{1};  // to even: back down where high was even
}

// A significand of all ones rounded up: the next power of two.
[[gnu::cold, gnu::noinline]] inline Unpacked round_carry(int exponent) {
    return {top_bit, exponent + 1};
}

// high rounded to nearest by the bits below its last place, low: up by low's
// top bit, but for an exact tie (low a half), which goes to the even one of
// high and high + 1. The direction is data, and taken without a branch; the
// tie is almost never met. From all ones the result wraps to 0.
inline u64 round_word(u64 high, u64 low) {
    high += low >> 63;
    if (low == top_bit) [[unlikely]] {
        high = round_tie(high);
    }
    return high;
}

// The rounding core: r rounded to nearest, ties to even, at 64 bits. The
// increment carries on into the next power of two only from a significand
// of all ones, which is almost never met. No test of the exponent: the
// general operations make theirs in round_and_pack, the common path's are
// far inside the range.
inline Unpacked rounded(Unrounded r) {
    const u64 high = round_word(r.high, r.low);
    if (high == 0) [[unlikely]] {
        return round_carry(r.exponent);
    }
    return {high, r.exponent};
}

// The rounding of a value at the edges of the range: exponent below 1 (a
// subnormal or zero) or from max_finite_biased up (where rounding may
// overflow).
[[gnu::const]] SoftExtended round_and_pack_edge(bool negative, Unrounded r);

// r rounded to the format, with its sign: by the rounding core, but
// subnormal when the exponent is below 1 (shifted first, so that it is
// rounded once) and infinity above the range.
inline SoftExtended round_and_pack(bool negative, Unrounded r) {
    if (static_cast<unsigned>(r.exponent - 1) >= extended_format::max_finite_biased - 1)
        [[unlikely]] {
        return round_and_pack_edge(negative, r);
    }
    return packed(rounded(r), negative);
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

// x * y. The product of two significands is from 2^126 up; one below 2^127
// moves one place to the left: a shift by a count of 0 or 1, taken from its
// top bit, and not a choice between two forms, which the compiler makes a
// branch: on inputs that do not repeat, that is mispredicted on about every
// other product.
inline Unrounded product(Unpacked x, Unpacked y) {
    const Product128 p = multiply_64x64(x.significand, y.significand);
    const u64 below = 1 - (p.high >> 63);
    return {x.exponent + y.exponent - bias + 1 - static_cast<int>(below),
            (p.high << below) | ((p.low >> 63) & below), p.low << below};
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
// First estimate: high 2^64 / divisor in double arithmetic, formed from the
// halves of both so that each converts as a signed word; within 2^13 + 4 of
// the quotient, so that the remainder R of the estimate has |R| < 2^78 and
// R / 2^15 fits a signed word. Second: the estimate plus floor(R / divisor),
// the floor taken by truncating above zero (R / divisor is above -2^21; the
// sum with 2^21 is rounded first, so the step may be one more where R /
// divisor lies within 2^-32 of an integer above it); its error is below
// 2^-31, so it is the quotient but where R / divisor lies that close to an
// integer. The exact remainder of the second decides the last step.
struct Division {
    u64 quotient;
    u64 remainder;
};

inline Division divide_128_by_64_portable(u64 high, u64 low, u64 divisor) {
    constexpr double two_63 = 9223372036854775808.0;
    const double divisor_halved = static_cast<double>(static_cast<std::int64_t>(divisor >> 1));
    const double high_halved = static_cast<double>(static_cast<std::int64_t>(high >> 1));
    const double first_halved = high_halved * two_63 / divisor_halved;
    const double step_scale = 16384.0 / divisor_halved;  // 2^15 / divisor, formed meanwhile
    const u64 first = first_halved >= two_63
                          ? ~u64{0}
                          : static_cast<u64>(static_cast<std::int64_t>(first_halved)) << 1;
    const Product128 first_rem = less_product(high, low, multiply_64x64(first, divisor));
    const auto scaled = static_cast<std::int64_t>((first_rem.high << 49) | (first_rem.low >> 15));
    const std::int64_t step =
        static_cast<std::int64_t>(static_cast<double>(scaled) * step_scale + 2097152.0) - 2097152;
    const u64 next = first + static_cast<u64>(step);
    // Not past 2^64 - 1.
    const u64 q = next | (0 - (static_cast<u64>(step > 0) & static_cast<u64>(next < first)));
    Product128 rem = less_product(high, low, multiply_64x64(q, divisor));
    // Now -divisor <= remainder < 2 divisor, almost always 0 <= remainder < divisor.
    if (static_cast<std::int64_t>(rem.high) < 0) [[unlikely]] {
        rem.low += divisor;
        return {q - 1, rem.low};
    }
    if (rem.high != 0 || rem.low >= divisor) [[unlikely]] {
        rem.low -= divisor;
        return {q + 1, rem.low};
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

// x / y, by the word division `divide`. x's significand is placed over 128
// bits so that the quotient of the significands has exactly 64 bits: one
// place to the right where it is at least y's, as a shift by a count of 0
// or 1 (which is larger is data). The rest of the quotient, remainder / y,
// becomes the bits below its last place: the top bit says at least a half,
// bit 0 that it is not 0. It is never exactly a half (the quotient of two
// 64-bit significands has no 65th bit alone), so with the top bit set it is
// more than a half, as bit 0 says, and the rounding core meets no tie here;
// the common path's quotients never round up to 2^64 (see
// root_of_quotient), so it meets no carry either.
template <Division (*divide)(u64, u64, u64) = divide_128_by_64>
inline Unrounded quotient(Unpacked x, Unpacked y) {
    const u64 shift = static_cast<u64>(x.significand >= y.significand);
    const Division d =
        divide(x.significand >> shift, (x.significand << 63) & (0 - shift), y.significand);
    const u64 rest = (static_cast<u64>(d.remainder >= y.significand - d.remainder) << 63) |
                     static_cast<u64>(d.remainder != 0);
    return {x.exponent - y.exponent + bias - 1 + static_cast<int>(shift), d.quotient, rest};
}

// The radicand of a root: for a value significand 2^(k - 63), the
// significand over 128 bits, shifted so that k's parity is taken into it:
// the root of n / 2^126 times 2^(k div 2), n from 2^126 up.
struct Radicand {
    u64 high;
    u64 low;
};

inline Radicand radicand(u64 significand, int k) {
    const u64 even = static_cast<u64>((k & 1) == 0);  // a shift by 0 or 1: k's parity is data
    return {significand >> even, (significand << 63) & (0 - even)};
}

// The largest double below 2^63, where a first estimate of a root below
// 2^64, halved, is kept so that it converts as a signed word.
inline constexpr double below_two_63 = 9223372036854774784.0;

// The root's first estimate in double arithmetic, halved: sqrt(high) 2^32 =
// sqrt(high / 2) (sqrt(2) 2^31) 2, formed halved so that it
// converts as a signed word; within 2^13 of the integer root of the
// radicand high:low, which is below 2^64 (each of the conversion, the root
// and the product is within 2^-53, and the low word moves the root by less
// than 1).
inline double root_estimate_halved(u64 high) {
    constexpr double root_two_scale = 1.4142135623730951 * 2147483648.0;
    return std::min(
        std::sqrt(static_cast<double>(static_cast<std::int64_t>(high >> 1))) * root_two_scale,
        below_two_63);
}

// The nearest integer to the root of n = high:low (n from 2^126 up), from
// a first estimate, halved, within 2^13 of it: one step, then one exact test
// of the remainder. `nearest` is false where the step missed (n within about
// 2^-35 of a rounding boundary, or a root that rounds up to 2^64); `root` is
// then still within one of the nearest integer, modulo 2^64.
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

inline RootStep nearest_root(Radicand n, double first_halved) {
    const u64 first = static_cast<u64>(static_cast<std::int64_t>(first_halved)) << 1;
    const auto reciprocal = static_cast<u64>(static_cast<std::int64_t>(0x1p122 / first_halved));
    const Product128 first_product = multiply_64x64(first, first - 65537);
    const Product128 u = less_product(n.high, n.low, first_product);
    const u64 scaled = (u.high << 47) | (u.low >> 17);
    const u64 root = first - 32768 + (multiply_64x64(scaled, reciprocal).high >> 43);
    const Product128 square = multiply_64x64(root, root);
    const Product128 rem = less_product(n.high, n.low, square);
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

// The nearest integer to the root of n, as a significand with the exponent
// given (one more where it rounds up to 2^64), from a candidate within one
// of it modulo 2^64: the root exactly, by its remainder, where nearest_root
// missed.
[[gnu::const]] Unpacked root_from_candidate(Radicand n, u64 candidate, int exponent);

// The operations where an operand is zero, subnormal, infinite or NaN. Like
// everything here they depend on their operands alone ([[gnu::const]]), so
// that the compiler may compute a repeated operation once.
[[gnu::const]] SoftExtended add_special(SoftExtended a, SoftExtended b);
[[gnu::const]] SoftExtended multiply_special(SoftExtended a, SoftExtended b);
[[gnu::const]] SoftExtended divide_special(SoftExtended a, SoftExtended b);
[[gnu::const]] SoftExtended root_special(SoftExtended value);
[[gnu::const]] SoftExtended widen_special(double value);
[[gnu::const]] SoftExtended propagate_nan(SoftExtended a, SoftExtended b);

// The common path. Each operation takes positive normal operands (top bit
// set, exponent from 1 to max_finite_biased) and gives the exact result rounded once to
// the format, as the operators do, with no test of its operands and none of
// its result's exponent: the caller keeps every exponent far inside the
// range, where nothing is subnormal and nothing overflows. A difference that
// is exactly zero sets `off` instead; the caller then redoes the whole chain
// with the operators. Every result, off or not, is again a positive normal
// value, so that the chain goes on without a branch.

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
inline Unpacked magnitude(double value) {
    u64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return {top_bit | (bits << 11), static_cast<int>((bits >> 52) & 0x7FF) - 1023 + bias};
}

inline Unpacked multiply_positive(Unpacked x, Unpacked y) {
    return rounded(product(x, y));
}

inline Unpacked add_positive(Unpacked a, Unpacked b) {
    const Ordered o = by_exponent(a, b);
    return rounded(aligned_sum(o.big, o.small));
}

// |a - b|: the sign of a difference that the chain only squares.
inline Unpacked subtract_positive(Unpacked a, Unpacked b, bool& off) {
    const Ordered o = by_magnitude(a, b);
    if (o.big.exponent == o.small.exponent && o.big.significand == o.small.significand)
        [[unlikely]] {
        off = true;  // an exact zero
        return o.big;
    }
    return rounded(aligned_difference(o.big, o.small));
}

inline Unpacked divide_positive(Unpacked x, Unpacked y) {
    return rounded(quotient(x, y));
}

// The root of a positive normal or unpacked subnormal value: always normal
// and far from both ends of the range, so that the general operation's is
// this one too. The first estimate, then nearest_root; where that misses,
// root_from_candidate decides.
inline Unpacked root_positive(Unpacked x) {
    const int k = x.exponent - bias;
    const Radicand n = radicand(x.significand, k);
    const RootStep step = nearest_root(n, root_estimate_halved(n.high));
    const int exponent = (k >> 1) + bias;
    if (!step.nearest) [[unlikely]] {
        return root_from_candidate(n, step.root, exponent);
    }
    return {step.root, exponent};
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
// itself for y = 2^63, and below 2^64 - 2 for any larger y).
[[gnu::always_inline]] inline Unpacked root_of_quotient(Unpacked x, Unpacked y) {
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
    const double first_halved = std::min(std::sqrt(t), below_two_63);
    const Unpacked q = divide_positive(x, y);
    assert(q.exponent == k + bias);
    const Radicand n = radicand(q.significand, k);
    const RootStep step = nearest_root(n, first_halved);
    const int exponent = (k >> 1) + bias;
    if (!step.nearest) [[unlikely]] {
        return root_from_candidate(n, step.root, exponent);
    }
    return {step.root, exponent};
}

// The general operations' common cases.

using extended_format::is_nan;

// |a| + |b| with the sign given.
inline SoftExtended add_magnitudes(Unpacked a, Unpacked b, bool negative) {
    const Ordered o = by_exponent(a, b);
    return round_and_pack(negative, aligned_sum(o.big, o.small));
}

// |a| - |b| with a's sign.
inline SoftExtended subtract_magnitudes(Unpacked a, Unpacked b, bool negative) {
    const Ordered o = by_magnitude(a, b);
    if (o.big.exponent == o.small.exponent && o.big.significand == o.small.significand)
        [[unlikely]] {
        return {0, 0, false};  // an exact zero is positive when rounding to nearest
    }
    return round_and_pack(negative != o.swapped, aligned_difference(o.big, o.small));
}

inline SoftExtended add_signed(SoftExtended a, SoftExtended b) {
    if (!both_normal(a, b)) [[unlikely]] {
        return add_special(a, b);
    }
    if (a.negative == b.negative) {
        return add_magnitudes(magnitude(a), magnitude(b), a.negative);
    }
    return subtract_magnitudes(magnitude(a), magnitude(b), a.negative);
}

}  // namespace soft_extended_detail

inline SoftExtended soft_extended(double value) {
    using namespace soft_extended_detail;
    if (!normal_double(value)) [[unlikely]] {
        return widen_special(value);
    }
    return packed(magnitude(value), std::signbit(value));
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
    return round_and_pack(a.negative != b.negative, product(magnitude(a), magnitude(b)));
}

inline SoftExtended operator/(SoftExtended a, SoftExtended b) {
    using namespace soft_extended_detail;
    if (!both_normal(a, b)) [[unlikely]] {
        return divide_special(a, b);
    }
    return round_and_pack(a.negative != b.negative, quotient(magnitude(a), magnitude(b)));
}

inline SoftExtended square_root(SoftExtended value) {
    using namespace soft_extended_detail;
    if (value.negative || !both_normal(value, value)) [[unlikely]] {
        return root_special(value);
    }
    return packed(root_positive(magnitude(value)));
}
