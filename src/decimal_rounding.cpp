#include "decimal_rounding.hpp"

#include <cmath>
#include <limits>

#include "big_quotient.hpp"
#include "pow10_table.hpp"

static_assert(std::numeric_limits<long double>::digits == 64,
              "the rounding below is built for the 64-bit significand of the x87 format");

namespace {

__extension__ typedef unsigned __int128 u128;

// value = significand * 2^exponent with 2^63 <= significand < 2^64.
struct Binary {
    std::uint64_t significand;
    int exponent;
};

Binary decompose(long double value) {
    int exponent = 0;
    const long double fraction = std::frexp(value, &exponent);  // in [0.5, 1), exact
    return {static_cast<std::uint64_t>(fraction * 0x1p64L), exponent - 64};
}

// floor(log10(2^e)) for |e| <= 20000, by a fixed-point log10(2).
int floor_log10_pow2(int e) {
    return static_cast<int>((static_cast<std::int64_t>(e) * 1292913986) >> 32);
}

constexpr std::uint32_t digits_min = 100000;
constexpr std::uint32_t digits_max = 999999;

// value / 10^k as an integer part and a 64-bit binary fraction, from below:
// the true quotient lies within [approx, approx + 2^-63).
struct Approximation {
    std::uint64_t integer;
    std::uint64_t fraction;
};

Approximation approximate_quotient(Binary v, int k) {
    // 10^-k = 5^b * 2^b * 10^(28a), with 0 <= b < 28.
    const int n = -k;
    int a = n / pow10_table::step;
    int b = n % pow10_table::step;
    if (b < 0) {
        b += pow10_table::step;
        --a;
    }
    std::uint64_t pow5 = 1;
    for (int i = 0; i < b; ++i) {
        pow5 *= 5;
    }
    const pow10_table::Entry& big = pow10_table::entries[a - pow10_table::min_index];

    // p = significand * 5^b (exact, under 2^127), then p * big as 256 bits.
    const u128 p = static_cast<u128>(v.significand) * pow5;
    const std::uint64_t p_lo = static_cast<std::uint64_t>(p);
    const std::uint64_t p_hi = static_cast<std::uint64_t>(p >> 64);
    const u128 ll = static_cast<u128>(p_lo) * big.lo;
    const u128 lh = static_cast<u128>(p_lo) * big.hi;
    const u128 hl = static_cast<u128>(p_hi) * big.lo;
    const u128 hh = static_cast<u128>(p_hi) * big.hi;
    std::uint64_t w[4];
    w[0] = static_cast<std::uint64_t>(ll);
    u128 mid = (ll >> 64) + static_cast<std::uint64_t>(lh) + static_cast<std::uint64_t>(hl);
    w[1] = static_cast<std::uint64_t>(mid);
    u128 top = (mid >> 64) + (lh >> 64) + (hl >> 64) + static_cast<std::uint64_t>(hh);
    w[2] = static_cast<std::uint64_t>(top);
    w[3] = static_cast<std::uint64_t>((top >> 64) + (hh >> 64));

    // The quotient is w * 2^shift with shift = exponent + b + big.exponent < -64.
    const int point = -(v.exponent + b + big.exponent);  // bit index of the binary point
    auto bits_at = [&w](int lowest) {                   // 64 bits of w from bit lowest up
        const int word = lowest / 64;
        const int offset = lowest % 64;
        std::uint64_t result = w[word] >> offset;
        if (offset != 0 && word + 1 < 4) {
            result |= w[word + 1] << (64 - offset);
        }
        return result;
    };
    return {bits_at(point), bits_at(point - 64)};
}

// Rounds digits + fraction, where the fraction's side of 1/2 is half_order.
SixDigits finish(std::uint32_t digits, int half_order, int k) {
    if (half_order > 0 || (half_order == 0 && (digits & 1) != 0)) {
        ++digits;
    }
    if (digits > digits_max) {
        digits /= 10;
        ++k;
    }
    return {digits, k + 5};
}

// The scale k = X - 5 with X the estimated power of ten of the first digit:
// never above the true one, and at most one below.
int initial_scale(Binary v) { return floor_log10_pow2(v.exponent + 63) - 5; }

}  // namespace

SixDigits round_six_digits(long double value) {
    const Binary v = decompose(value);
    int k = initial_scale(v);
    Approximation q = approximate_quotient(v, k);
    if (q.integer > digits_max) {
        ++k;
        q = approximate_quotient(v, k);
    }
    // The approximation is below the true quotient by less than 2^-63 plus a
    // relative 2^-127: outside a few units of the tie the answer is settled.
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    constexpr std::uint64_t margin = 4;
    if (q.fraction >= half + margin) {
        return finish(static_cast<std::uint32_t>(q.integer), 1, k);
    }
    if (q.fraction < half - margin) {
        return finish(static_cast<std::uint32_t>(q.integer), -1, k);
    }
    const ScaledQuotient exact = exact_scaled_quotient(v.significand, v.exponent, k);
    return finish(exact.quotient, exact.half_order, k);
}

SixDigits round_six_digits_exact(long double value) {
    const Binary v = decompose(value);
    int k = initial_scale(v);
    ScaledQuotient q = exact_scaled_quotient(v.significand, v.exponent, k);
    if (q.quotient > digits_max) {
        ++k;
        q = exact_scaled_quotient(v.significand, v.exponent, k);
    }
    return finish(q.quotient, q.half_order, k);
}
