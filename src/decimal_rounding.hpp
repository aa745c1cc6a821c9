#pragma once

#include <bit>
#include <cstdint>

#include "extended_bits.hpp"
#include "pow10_table.hpp"
#include "wide_multiply.hpp"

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
// arithmetic only when the result lies too close to a tie to decide. Inline:
// the common path is a few dozen instructions, and a call would add a third.
inline SixDigits round_six_digits(ExtendedBits bits);

// The common path of round_six_digits on its own, for a caller with a short
// path of its own: for a normal value from 2^-20 (about 9.5e-7) to below
// 2^126 (about 8.5e37), the same result wherever one product at the scale
// its binade gives settles the rounding (all but about one value in 2^36:
// every exact tie, and values a hair from a power of ten); digits
// 0 for every other value and for any other fields (zero, subnormals,
// infinities, NaNs, invalid encodings).
inline SixDigits round_six_digits_quick(ExtendedBits bits);

// The same result by exact big-integer arithmetic alone; slow, for checking.
SixDigits round_six_digits_exact(ExtendedBits bits);

// Six correctly rounded digits of an extended value m * 2^e.
//
// The scale k = X - 5 (X the power of ten of the first digit) is estimated
// from the binary exponent and the top bits of m. The value is then scaled by
// one product, m * 10^-k with 10^-k a 64-bit mantissa from pow10_table (itself
// the truncated product of two table entries, within 3 units in its last
// place of the exact power: a relative error below 3 * 2^-63), and the
// 128-bit product is read as the quotient value / 10^k: an integer part
// below 10^7 and 64 bits of fraction. The mantissa's error moves the quotient
// by under 10^7 * 3 * 2^-63 < 0.9 * 2^-38 and the truncation to 64 fraction
// bits by under 2^-64, so the approximation lies within 2^-38 of the true
// quotient, and the rounding is settled unless the fraction lies within the
// margin of 2^-37 of one half; there (about one value in 2^36, and every
// exact tie) exact big-integer arithmetic decides. A fraction at least the
// margin away from one half has the true quotient on its side of one half,
// and then the integer part too rounds as the true quotient does (a true
// quotient just below an integer, its approximation just above, rounds to
// that integer either way). The same path serves every magnitude.

namespace decimal_rounding_detail {

// value = significand * 2^exponent with 2^63 <= significand < 2^64.
struct Binary {
    std::uint64_t significand;
    int exponent;
};

// A normal value (extended_format::is_normal).
inline Binary decompose_normal(ExtendedBits bits) {
    using namespace extended_format;
    return {bits.significand, bits.biased_exponent - bias - (significand_bits - 1)};
}

inline Binary decompose(ExtendedBits bits) {
    if (bits.biased_exponent == 0) [[unlikely]] {  // subnormal: significand * 2^quantum_exponent
        const int shift = std::countl_zero(bits.significand);
        return {bits.significand << shift, extended_format::quantum_exponent - shift};
    }
    return decompose_normal(bits);
}

constexpr std::uint32_t digits_min = 100000;
constexpr std::uint32_t digits_max = 999999;

// value / 10^k as an integer part and a 64-bit binary fraction, within
// 2^-38 of the true quotient.
struct Approximation {
    std::uint64_t integer;
    std::uint64_t fraction;
};

// For the scales a value can meet (X - 6 <= k <= X - 4) the quotient lies in
// [10^4, 10^7): with the product P = m * M in [2^126, 2^128), the quotient
// is P / 2^s with 103 <= s <= 114, so both parts come from the high word
// and the top of the low word by shifts strictly between 0 and 64.
inline Approximation approximate_quotient(Binary v, int k) {
    const int j = -k;
    const std::uint64_t mantissa = pow10_table::mantissa(j);
    const Product128 p = multiply_64x64(v.significand, mantissa);
    // 10^-k = mantissa * 2^(floor_log2_pow10(j) - 63)
    const int s = -(v.exponent + pow10_table::floor_log2_pow10(j) - 63);
    const int high_shift = s - 64;
    return {p.high >> high_shift, shift_right_128(p, high_shift)};
}

// The powers of ten 10^j that the common scales meet, -32 <= j < 13 (the
// values from 10^-7 to below 10^38), each beside its binary exponent: the
// very words of pow10_table::mantissa(j) and the shift term of
// approximate_quotient, so that the quick path reads both with one index,
// without the table's test for a second product or the exponent's
// multiplication. The same mantissas: the bound above holds unchanged.
// (Side by side as two arrays, so that an index reaches each word without
// a multiplication of its own.)
inline constexpr int near_power_min = -32;
inline constexpr int near_power_count = 45;

struct NearPowers {
    std::uint64_t mantissa[near_power_count];  // [j - near_power_min]
    // -1 - floor_log2_pow10(j): the quotient's high shift is this less the
    // exponent (from -40 to 106 here, a byte)
    std::int8_t high_shift_base[near_power_count];
};

constexpr NearPowers make_near_powers() {
    NearPowers t{};
    for (int i = 0; i < near_power_count; ++i) {
        const int j = near_power_min + i;
        t.mantissa[i] = pow10_table::mantissa(j);
        t.high_shift_base[i] = static_cast<std::int8_t>(-1 - pow10_table::floor_log2_pow10(j));
    }
    return t;
}

inline constexpr NearPowers near_powers = make_near_powers();

// The powers of ten of the first digit that the quick path can give: X = k + 5
// for the scales k = -j of the near powers, and one more where the rounding
// carries.
inline constexpr int quick_exponent_min = 5 - (near_power_min + near_power_count - 1);
inline constexpr int quick_exponent_max = 6 - near_power_min;

// The quick path's scale, from the binade alone: each binade [2^E, 2^(E+1))
// holds at most one power of ten 10^P (10 > 2), so its values have X = P - 1
// below 10^P and X = P from it on, or one X throughout. For the binades
// near_binade_min <= E < near_binade_min + near_binade_count (the values
// from 2^-20, about 9.5e-7, to below 2^126, about 8.5e37, where X runs
// from -7 to 37, each scale among the near powers), an entry holds the
// significand from which the higher X holds, as pow10_table::mantissa(P)
// gives 10^P, less one; and the index of the near power for the lower X.
// Where that mantissa is not exact (P outside 0..27), values within its 3
// units of 10^P may be given the X on the other side: a wrong scale, which
// the quotient's range test refuses (settled), as it refuses any.
inline constexpr int near_binade_min = -20;
inline constexpr int near_binade_count = 146;

struct BinadeScales {                               // [E - near_binade_min]
    std::uint64_t below_higher[near_binade_count];  // the higher X from a significand above this
    std::uint8_t lower_index[near_binade_count];  // the near power's index for the lower X, 37 - X
};

constexpr BinadeScales make_binade_scales() {
    BinadeScales t{};
    for (int i = 0; i < near_binade_count; ++i) {
        const int e = near_binade_min + i;
        // The greatest P with 10^P < 2^(E+1), 10^P in the binade E or below.
        int p = (e * 1233) >> 12;  // floor(E log10(2)) for |E| < 1000, within one
        while (pow10_table::floor_log2_pow10(p + 1) <= e) {
            ++p;
        }
        while (pow10_table::floor_log2_pow10(p) > e) {
            --p;
        }
        const bool in_binade = pow10_table::floor_log2_pow10(p) == e;
        const int lower_x = in_binade ? p - 1 : p;
        t.below_higher[i] = in_binade ? pow10_table::mantissa(p) - 1 : ~std::uint64_t{0};
        t.lower_index[i] = static_cast<std::uint8_t>(5 - near_power_min - lower_x);
    }
    return t;
}

inline constexpr BinadeScales binade_scales = make_binade_scales();
static_assert(binade_scales.lower_index[0] == near_power_count - 1 &&
                  binade_scales.lower_index[near_binade_count - 1] == 0 &&
                  binade_scales.below_higher[near_binade_count - 1] == ~std::uint64_t{0},
              "the binades' scales are all among the near powers, the higher X too");

// approximate_quotient for a scale whose power is among the near powers
// (index = -k - near_power_min, checked by the caller): the same result.
inline Approximation approximate_quotient_near(Binary v, unsigned index) {
    const Product128 p = multiply_64x64(v.significand, near_powers.mantissa[index]);
    const int high_shift = near_powers.high_shift_base[index] - v.exponent;
    return {p.high >> high_shift, shift_right_128(p, high_shift)};
}

// The rounded digits at scale k, where rounding up may have reached 10^6
// (999999.5 and up, or a hair from 10^6 after the scale moved).
inline SixDigits carry(std::uint32_t digits, int k) {
    if (digits > digits_max) {
        digits /= 10;
        ++k;
    }
    return {digits, k + 5};
}

// The scale k = X - 5, with X the power of ten of the first digit estimated
// from log2(value) ~ exponent + 63 + f, f = significand / 2^63 - 1 (a lower
// bound of the logarithm, within 0.09). The estimate is the true X or one
// less; near a power of ten it can also be one more.
inline int initial_scale(Binary v) {
    const std::int64_t log2_16 = (static_cast<std::int64_t>(v.exponent) + 63) * 65536 +
                                 static_cast<std::int64_t>((v.significand >> 47) & 0xFFFF);
    return static_cast<int>((log2_16 * 1292913986) >> 48) - 5;  // log10(2) * 2^32
}

constexpr std::uint64_t half = std::uint64_t{1} << 63;
constexpr std::uint64_t margin = std::uint64_t{1} << 27;  // 2^-37, above the error of 2^-38

// Whether the fraction lies within the approximation's error of one half,
// where only the exact quotient can tell the side.
inline bool near_half(std::uint64_t fraction) {
    return fraction - (half - margin) < 2 * margin;
}

// Whether the approximation settles the rounding: the scale was right and
// the fraction is not near one half.
inline bool settled(Approximation q) {
    return q.integer >= digits_min && q.integer <= digits_max && !near_half(q.fraction);
}

// The rare rest of the approximation q at scale k, out of line: the scale
// moved by one, then the exact quotient wherever the fraction lies near one
// half.
SixDigits round_unsettled(Binary v, int k, Approximation q);

// The digits of a settled approximation q at scale k. Up or down is a coin
// toss to the predictor: decided without a branch.
inline SixDigits round_settled(Approximation q, int k) {
    const auto up = static_cast<std::uint32_t>(q.fraction >= half);
    return carry(static_cast<std::uint32_t>(q.integer) + up, k);
}

}  // namespace decimal_rounding_detail

inline SixDigits round_six_digits(ExtendedBits bits) {
    using namespace decimal_rounding_detail;
    const Binary v = decompose(bits);
    const int k = initial_scale(v);
    const Approximation q = approximate_quotient(v, k);
    if (!settled(q)) [[unlikely]] {
        return round_unsettled(v, k, q);
    }
    return round_settled(q, k);
}

inline SixDigits round_six_digits_quick(ExtendedBits bits) {
    using namespace decimal_rounding_detail;
    const auto binade =
        static_cast<unsigned>(bits.biased_exponent - extended_format::bias - near_binade_min);
    if (binade >= near_binade_count || (bits.significand & extended_format::integer_bit) == 0)
        [[unlikely]] {
        return {0, 0};
    }
    const Binary v = decompose_normal(bits);
    const unsigned index = binade_scales.lower_index[binade] -
                           (v.significand > binade_scales.below_higher[binade] ? 1u : 0u);
    const Approximation q = approximate_quotient_near(v, index);
    if (!settled(q)) [[unlikely]] {
        return {0, 0};
    }
    return round_settled(q, -static_cast<int>(index) - near_power_min);
}
