#include "decimal_rounding.hpp"

#include <bit>
#include <iterator>

#include "big_quotient.hpp"
#include "extended_bits.hpp"
#include "pow10_table.hpp"

namespace {

__extension__ typedef unsigned __int128 u128;

// value = significand * 2^exponent with 2^63 <= significand < 2^64.
struct Binary {
    std::uint64_t significand;
    int exponent;
};

Binary decompose(ExtendedBits bits) {
    if (bits.biased_exponent == 0) {  // subnormal: significand * 2^(1 - 16383 - 63)
        const int shift = std::countl_zero(bits.significand);
        return {bits.significand << shift, -16445 - shift};
    }
    return {bits.significand, bits.biased_exponent - 16383 - 63};
}

constexpr std::uint32_t digits_min = 100000;
constexpr std::uint32_t digits_max = 999999;

// 5^0 .. 5^27, exact in 64 bits.
constexpr auto pow5_table = [] {
    struct Table {
        std::uint64_t value[pow10_table::step];
        constexpr std::uint64_t operator[](int i) const { return value[i]; }
    } table{};
    table.value[0] = 1;
    for (int i = 1; i < pow10_table::step; ++i) {
        table.value[i] = table.value[i - 1] * 5;
    }
    return table;
}();

// value / 10^k as an integer part and a 64-bit binary fraction, within
// 2^-39 of the true quotient (which is below 10^7 < 2^24): the table's
// relative error of 2^-64 and the truncation to 64 fraction bits.
struct Approximation {
    std::uint64_t integer;
    std::uint64_t fraction;
};

// The integer part and 64 fraction bits of p / 2^shift, for a quotient below
// 2^24 and shift < 128.
Approximation split(u128 p, int shift) {
    if (shift < 64) {  // p < 2^(shift + 24): room to move the point up
        p <<= 64 - shift;
        shift = 64;
    }
    return {static_cast<std::uint64_t>(p >> shift), static_cast<std::uint64_t>(p >> (shift - 64))};
}

Approximation approximate_quotient(Binary v, int k) {
    // Values from 10^-22 to 10^6: value * 10^-k = significand * 5^-k * 2^(exponent - k),
    // exact in one product under 2^127.
    if (k <= 0 && k > -pow10_table::step) {
        const u128 p = static_cast<u128>(v.significand) * pow5_table[-k];
        return split(p, k - v.exponent);
    }
    // Values from 10^6 to 10^46: one product with a rounded 10^-k.
    if (k > 0 && k <= static_cast<int>(std::size(pow10_table::reciprocals))) {
        const pow10_table::Entry& r = pow10_table::reciprocals[k - 1];
        const u128 p = static_cast<u128>(v.significand) * r.mantissa;
        return split(p, -(v.exponent + r.exponent));
    }

    // Everything else: 10^-k = 5^b * 2^b * 10^(28a), with 0 <= b < 28.
    constexpr int bias = 200 * pow10_table::step;  // keeps the division on non-negative numbers
    const int a = (bias - k) / pow10_table::step - 200;
    const int b = -k - a * pow10_table::step;
    const pow10_table::Entry& big = pow10_table::entries[a - pow10_table::min_index];

    // p = significand * 5^b (exact, under 2^127), then w = p * big, 192 bits.
    const u128 p = static_cast<u128>(v.significand) * pow5_table[b];
    const u128 low_product = static_cast<u128>(static_cast<std::uint64_t>(p)) * big.mantissa;
    const u128 high_product = static_cast<u128>(static_cast<std::uint64_t>(p >> 64)) * big.mantissa;
    const u128 mid = (low_product >> 64) + static_cast<std::uint64_t>(high_product);
    const std::uint64_t w[4] = {static_cast<std::uint64_t>(low_product),
                                static_cast<std::uint64_t>(mid),
                                static_cast<std::uint64_t>((mid >> 64) + (high_product >> 64)), 0};

    // The quotient is w / 2^point. Its integer part has 14 to 24 bits and
    // w < 2^191, so the point lies between bits 102 and 178, and the 128 bits
    // of w from point - 64 up hold the integer part and 64 bits of fraction.
    const int low = -(v.exponent + b + big.exponent) - 64;
    const int word = low / 64;
    const int offset = low % 64;
    const u128 base = (static_cast<u128>(w[word + 1]) << 64) | w[word];
    const u128 window =
        (base >> offset) | ((static_cast<u128>(w[word + 2]) << 1) << (127 - offset));
    return {static_cast<std::uint64_t>(window >> 64), static_cast<std::uint64_t>(window)};
}

// The rounded digits at scale k, where rounding up may have reached 10^6
// (999999.5 and up, or a hair from 10^6 after the scale moved).
SixDigits carry(std::uint32_t digits, int k) {
    if (digits > digits_max) {
        digits /= 10;
        ++k;
    }
    return {digits, k + 5};
}

// Rounds digits + fraction, where the fraction's side of 1/2 is half_order.
SixDigits finish(std::uint32_t digits, int half_order, int k) {
    const bool up = half_order > 0 || (half_order == 0 && (digits & 1) != 0);
    return carry(digits + (up ? 1 : 0), k);
}

// The scale k = X - 5, with X the power of ten of the first digit estimated
// from log2(value) ~ exponent + 63 + f, f = significand / 2^63 - 1 (a lower
// bound of the logarithm, within 0.09). The estimate is the true X or one
// less; near a power of ten it can also be one more.
int initial_scale(Binary v) {
    const std::int64_t log2_16 = (static_cast<std::int64_t>(v.exponent) + 63) * 65536 +
                                 static_cast<std::int64_t>((v.significand >> 47) & 0xFFFF);
    return static_cast<int>((log2_16 * 1292913986) >> 48) - 5;  // log10(2) * 2^32
}

}  // namespace

SixDigits round_six_digits(long double value) {
    return round_six_digits(extended_bits(value));
}

SixDigits round_six_digits(ExtendedBits bits) {
    const Binary v = decompose(bits);
    int k = initial_scale(v);
    Approximation q = approximate_quotient(v, k);
    if (q.integer < digits_min) {
        q = approximate_quotient(v, --k);
    } else if (q.integer > digits_max) {
        q = approximate_quotient(v, ++k);
    }
    // Outside the approximation's error around the tie the answer is settled
    // (without a branch: up or down is a coin toss to the predictor); inside
    // it, about one value in 2^38, the exact quotient decides.
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    constexpr std::uint64_t margin = std::uint64_t{1} << 26;  // 2^-38
    if (q.fraction - (half - margin) < 2 * margin) [[unlikely]] {
        const ScaledQuotient exact = exact_scaled_quotient(v.significand, v.exponent, k);
        return finish(exact.quotient, exact.half_order, k);
    }
    const auto up = static_cast<std::uint32_t>(q.fraction >= half);
    return carry(static_cast<std::uint32_t>(q.integer) + up, k);
}

SixDigits round_six_digits_exact(long double value) {
    const Binary v = decompose(extended_bits(value));
    int k = initial_scale(v);
    ScaledQuotient q = exact_scaled_quotient(v.significand, v.exponent, k);
    if (q.quotient < digits_min) {
        q = exact_scaled_quotient(v.significand, v.exponent, --k);
    } else if (q.quotient > digits_max) {
        q = exact_scaled_quotient(v.significand, v.exponent, ++k);
    }
    return finish(q.quotient, q.half_order, k);
}
