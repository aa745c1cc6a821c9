// The exact paths of the six-digit rounding; the common path, and how the
// two meet, are in decimal_rounding.hpp.

#include "decimal_rounding.hpp"

#include "big_quotient.hpp"

namespace decimal_rounding_detail {

namespace {

// Rounds digits + fraction, where the fraction's side of 1/2 is half_order.
SixDigits round_half_even(std::uint32_t digits, int half_order, int k) {
    const bool up = half_order > 0 || (half_order == 0 && (digits & 1) != 0);
    return carry(digits + (up ? 1 : 0), k);
}

}  // namespace

[[gnu::noinline]] SixDigits round_unsettled(Binary v, int k, Approximation q) {
    if (q.integer < digits_min) {
        q = approximate_quotient(v, --k);
    } else if (q.integer > digits_max) {
        q = approximate_quotient(v, ++k);
    }
    if (near_half(q.fraction)) {
        const ScaledQuotient exact = exact_scaled_quotient(v.significand, v.exponent, k);
        return round_half_even(exact.quotient, exact.half_order, k);
    }
    return round_settled(q, k);
}

}  // namespace decimal_rounding_detail

SixDigits round_six_digits_exact(ExtendedBits bits) {
    using namespace decimal_rounding_detail;
    const Binary v = decompose(bits);
    int k = initial_scale(v);
    ScaledQuotient q = exact_scaled_quotient(v.significand, v.exponent, k);
    if (q.quotient < digits_min) {
        q = exact_scaled_quotient(v.significand, v.exponent, --k);
    } else if (q.quotient > digits_max) {
        q = exact_scaled_quotient(v.significand, v.exponent, ++k);
    }
    return round_half_even(q.quotient, q.half_order, k);
}
