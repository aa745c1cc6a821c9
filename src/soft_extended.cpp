#include "soft_extended.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace soft_extended_detail {

namespace {

constexpr SoftExtended infinity(bool negative) {
    return {top_bit, max_biased, negative};
}

constexpr SoftExtended zero(bool negative) {
    return {0, 0, negative};
}

// The x87 unit's answer to an invalid operation.
constexpr SoftExtended default_nan = {top_bit | quiet_bit, max_biased, true};

Unpacked unpack(SoftExtended x) {
    if (x.biased_exponent != 0) {
        return {x.significand, x.biased_exponent};
    }
    const int shift = std::countl_zero(x.significand);
    return {x.significand << shift, 1 - shift};
}

}  // namespace

// The NaN an operation with a NaN operand returns: a quiet NaN operand over a
// signalling one, else the larger significand, quieted; of two with the same
// significand, the positive one (negative only where both are), whichever
// operand comes first.
SoftExtended propagate_nan(SoftExtended a, SoftExtended b) {
    if (!is_nan(b)) {
        return {a.significand | quiet_bit, a.biased_exponent, a.negative};
    }
    if (!is_nan(a)) {
        return {b.significand | quiet_bit, b.biased_exponent, b.negative};
    }
    const bool a_quiet = (a.significand & quiet_bit) != 0;
    const bool b_quiet = (b.significand & quiet_bit) != 0;
    SoftExtended pick = a;
    if (a_quiet != b_quiet) {
        pick = a_quiet ? a : b;
    } else if ((b.significand << 1) > (a.significand << 1)) {
        pick = b;
    } else if (b.significand == a.significand) {
        pick.negative = a.negative && b.negative;
    }
    pick.significand |= quiet_bit;
    return pick;
}

SoftExtended round_and_pack_edge(bool negative, Unrounded r) {
    if (r.exponent < 1) {
        u64 high = r.high;
        u64 low = r.low;
        shift_right_sticky(high, low, 1 - r.exponent);
        high = round_word(high, low);  // at most to 2^63: the smallest normal
        return {high, static_cast<int>(high >> 63), negative};
    }
    const Unpacked x = rounded(r);
    if (x.exponent >= max_biased) {
        return infinity(negative);
    }
    return packed(x, negative);
}

namespace {

// a above b, as 128-bit words.
bool above(Product128 a, Radicand b) {
    return a.high > b.high || (a.high == b.high && a.low > b.low);
}

}  // namespace

Unpacked root_from_candidate(Radicand n, u64 candidate, int exponent) {
    // The root's floor t is from 2^63 to 2^64 - 1 (n is from 2^126 up, below
    // 2^128). A candidate below 2^63 has passed one of the two ends: 2^63 - 1,
    // or 2^64 wrapped to 0.
    u64 root_floor = candidate >= top_bit         ? candidate
                     : candidate > (top_bit >> 1) ? top_bit
                                                  : ~u64{0};
    while (above(multiply_64x64(root_floor, root_floor), n)) {
        --root_floor;
    }
    while (root_floor != ~u64{0} && !above(multiply_64x64(root_floor + 1, root_floor + 1), n)) {
        ++root_floor;
    }
    // n - t^2 is from 0 to 2t; the root is past t + 1/2 (never exactly
    // there: n is an integer) where it exceeds t.
    const Product128 rem = less_product(n.high, n.low, multiply_64x64(root_floor, root_floor));
    if (rem.high == 0 && rem.low <= root_floor) {
        return {root_floor, exponent};
    }
    if (root_floor == ~u64{0}) {
        return {top_bit, exponent + 1};
    }
    return {root_floor + 1, exponent};
}

SoftExtended add_special(SoftExtended a, SoftExtended b) {
    if (is_nan(a) || is_nan(b)) {
        return propagate_nan(a, b);
    }
    const bool a_inf = a.biased_exponent == max_biased;
    const bool b_inf = b.biased_exponent == max_biased;
    if (a_inf || b_inf) {
        if (a_inf && b_inf && a.negative != b.negative) {
            return default_nan;
        }
        return a_inf ? a : b;
    }
    if (b.significand == 0) {
        if (a.significand == 0) {
            return zero(a.negative && b.negative);
        }
        return a;
    }
    if (a.significand == 0) {
        return b;
    }
    if (a.negative == b.negative) {
        return add_magnitudes(unpack(a), unpack(b), a.negative);
    }
    return subtract_magnitudes(unpack(a), unpack(b), a.negative);
}

SoftExtended multiply_special(SoftExtended a, SoftExtended b) {
    const bool negative = a.negative != b.negative;
    if (is_nan(a) || is_nan(b)) {
        return propagate_nan(a, b);
    }
    const bool a_inf = a.biased_exponent == max_biased;
    const bool b_inf = b.biased_exponent == max_biased;
    const bool a_zero = a.significand == 0;
    const bool b_zero = b.significand == 0;
    if ((a_inf && b_zero) || (b_inf && a_zero)) {
        return default_nan;
    }
    if (a_inf || b_inf) {
        return infinity(negative);
    }
    if (a_zero || b_zero) {
        return zero(negative);
    }
    return round_and_pack(negative, product(unpack(a), unpack(b)));
}

SoftExtended divide_special(SoftExtended a, SoftExtended b) {
    const bool negative = a.negative != b.negative;
    if (is_nan(a) || is_nan(b)) {
        return propagate_nan(a, b);
    }
    const bool a_inf = a.biased_exponent == max_biased;
    const bool b_inf = b.biased_exponent == max_biased;
    const bool a_zero = a.significand == 0;
    const bool b_zero = b.significand == 0;
    if ((a_inf && b_inf) || (a_zero && b_zero)) {
        return default_nan;
    }
    if (a_inf || b_zero) {
        return infinity(negative);
    }
    if (b_inf || a_zero) {
        return zero(negative);
    }
    return round_and_pack(negative, quotient(unpack(a), unpack(b)));
}

SoftExtended root_special(SoftExtended value) {
    if (is_nan(value)) {
        return propagate_nan(value, value);
    }
    if (value.significand == 0) {
        return value;  // the square root of -0 is -0
    }
    if (value.negative) {
        return default_nan;
    }
    if (value.biased_exponent == max_biased) {
        return value;
    }
    return packed(root_positive(unpack(value)));
}

SoftExtended widen_special(double value) {
    u64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const u64 fraction = bits & ((u64{1} << 52) - 1);
    if (((bits >> 52) & 0x7FF) == 0x7FF) {
        return fraction == 0
                   ? infinity(negative)
                   : SoftExtended{top_bit | quiet_bit | (fraction << 11), max_biased, negative};
    }
    if (fraction == 0) {
        return zero(negative);
    }
    const int shift = std::countl_zero(fraction);  // 12 or more
    return {fraction << shift, bias - 1011 - shift, negative};
}

}  // namespace soft_extended_detail

double to_double(SoftExtended value) {
    using namespace soft_extended_detail;
    u64 bits = value.negative ? top_bit : 0;
    if (value.biased_exponent == max_biased) {
        bits |= u64{0x7FF} << 52;
        if ((value.significand << 1) != 0) {  // NaN: the top of the payload, quiet
            bits |= ((value.significand >> 11) & ((u64{1} << 52) - 1)) | (u64{1} << 51);
        }
    } else if (value.significand != 0) {
        const Unpacked x = unpack(value);
        const int exponent = x.exponent - bias;  // the value is in [2^exponent, 2^(exponent+1))
        // Bits of the significand below double's last place: 11 for a normal
        // double, more for a subnormal one; rounded as the extended results
        // are, by the sticky shift and the rounding core.
        const int drop = exponent >= -1022 ? 11 : 11 + (-1022 - exponent);
        u64 kept = x.significand;
        u64 rest = 0;
        shift_right_sticky(kept, rest, drop);
        // Below 2^53, so no wrap; a carry into the exponent field is still the
        // right encoding.
        kept = round_word(kept, rest);
        if (exponent >= -1022) {
            // kept holds the integer bit, 2^52 (2^53 after a carry).
            const auto biased = static_cast<u64>(static_cast<unsigned>(exponent + 1023));
            if (exponent > 1023 || (exponent == 1023 && kept >> 53 != 0)) {
                bits |= u64{0x7FF} << 52;  // beyond double's range
            } else {
                bits |= (biased << 52) + (kept - (u64{1} << 52));
            }
        } else {
            bits |= kept;
        }
    }
    double out = 0;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}
