#include "soft_extended.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "wide_multiply.hpp"

namespace {

using u64 = std::uint64_t;

constexpr int bias = 16383;
constexpr int max_biased = 0x7FFF;
constexpr u64 top_bit = u64{1} << 63;
constexpr u64 quiet_bit = u64{1} << 62;

constexpr SoftExtended infinity(bool negative) {
    return {top_bit, max_biased, negative};
}

constexpr SoftExtended zero(bool negative) {
    return {0, 0, negative};
}

// The x87 unit's answer to an invalid operation.
constexpr SoftExtended default_nan = {top_bit | quiet_bit, max_biased, true};

bool is_nan(SoftExtended x) {
    return x.biased_exponent == max_biased && (x.significand << 1) != 0;
}

bool is_special(SoftExtended x) {  // zero, subnormal, infinity or NaN
    return x.biased_exponent == 0 || x.biased_exponent == max_biased;
}

// A finite nonzero value as significand * 2^(exponent - bias - 63) with the
// significand's top bit set; a subnormal's exponent goes below 1.
struct Unpacked {
    u64 significand;
    int exponent;
};

Unpacked unpack(SoftExtended x) {
    if (x.biased_exponent != 0) {
        return {x.significand, x.biased_exponent};
    }
    const int shift = std::countl_zero(x.significand);
    return {x.significand << shift, 1 - shift};
}

// The NaN an operation with a NaN operand returns: a quiet NaN operand over a
// signalling one, else the larger significand (the first operand if equal),
// quieted.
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
    }
    pick.significand |= quiet_bit;
    return pick;
}

// (high, low) shifted right by n >= 1, the bits shifted out kept as one
// sticky bit in bit 0 (enough for rounding: it stays below the rounding bit).
void shift_right_sticky(u64& high, u64& low, int n) {
    if (n >= 128) {
        low = (high | low) != 0 ? 1 : 0;
        high = 0;
    } else if (n >= 64) {
        const u64 lost = n == 64 ? low : (low | (high << (128 - n)));
        low = (n == 64 ? high : high >> (n - 64)) | (lost != 0 ? 1 : 0);
        high = 0;
    } else {
        const u64 lost = low << (64 - n);
        low = (low >> n) | (high << (64 - n)) | (lost != 0 ? 1 : 0);
        high >>= n;
    }
}

// The value (high + low / 2^64) * 2^(exponent - bias - 63), high's top bit
// set, rounded to the format: ties to even on low, subnormal when the exponent
// is below 1 (shifted first, so that it is rounded once), infinity above the
// range.
SoftExtended round_and_pack(bool negative, int exponent, u64 high, u64 low) {
    if (exponent < 1) {
        shift_right_sticky(high, low, 1 - exponent);
        exponent = 0;
    }
    if (low > top_bit || (low == top_bit && (high & 1) != 0)) {
        ++high;
        if (high == 0) {  // carried into the next power of two
            high = top_bit;
            ++exponent;
        } else if (exponent == 0 && high == top_bit) {  // the smallest normal
            exponent = 1;
        }
    }
    if (exponent >= max_biased) {
        return infinity(negative);
    }
    return {high, exponent, negative};
}

// |a| + |b| with the sign given, both finite and nonzero.
SoftExtended add_magnitudes(Unpacked a, Unpacked b, bool negative) {
    if (a.exponent < b.exponent) {
        const Unpacked t = a;
        a = b;
        b = t;
    }
    u64 b_high = b.significand;
    u64 b_low = 0;
    if (a.exponent > b.exponent) {
        shift_right_sticky(b_high, b_low, a.exponent - b.exponent);
    }
    u64 high = a.significand + b_high;
    u64 low = b_low;
    int exponent = a.exponent;
    if (high < a.significand) {  // a carry out of the top bit
        low = (low >> 1) | (high << 63) | (low & 1);
        high = (high >> 1) | top_bit;
        ++exponent;
    }
    return round_and_pack(negative, exponent, high, low);
}

// |a| - |b| with a's sign, both finite and nonzero.
SoftExtended subtract_magnitudes(Unpacked a, Unpacked b, bool negative) {
    if (a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand)) {
        const Unpacked t = a;
        a = b;
        b = t;
        negative = !negative;
    }
    if (a.exponent == b.exponent && a.significand == b.significand) {
        return zero(false);  // an exact zero is positive when rounding to nearest
    }
    u64 b_high = b.significand;
    u64 b_low = 0;
    if (a.exponent > b.exponent) {
        shift_right_sticky(b_high, b_low, a.exponent - b.exponent);
    }
    // Exact where the shift was at most 1; beyond that the result keeps its
    // top bit within one place, and the sticky bit stays below the rounding
    // bit.
    u64 low = 0 - b_low;
    u64 high = a.significand - b_high - (b_low != 0 ? 1 : 0);
    int exponent = a.exponent;
    if (high == 0) {
        high = low;
        low = 0;
        exponent -= 64;
    }
    const int shift = std::countl_zero(high);
    if (shift > 0) {
        high = (high << shift) | (low >> (64 - shift));
        low <<= shift;
        exponent -= shift;
    }
    return round_and_pack(negative, exponent, high, low);
}

SoftExtended add_signed(SoftExtended a, SoftExtended b) {
    if (is_special(a) || is_special(b)) {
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
    }
    if (a.negative == b.negative) {
        return add_magnitudes(unpack(a), unpack(b), a.negative);
    }
    return subtract_magnitudes(unpack(a), unpack(b), a.negative);
}

// The 128-by-64-bit quotient (high:low) / divisor and its remainder, for a
// divisor with its top bit set and high below it, so that the quotient fits
// in 64 bits: two steps of 32-bit digits, each estimated from the divisor's
// top half and corrected at most twice.
struct Division {
    u64 quotient;
    u64 remainder;
};

Division divide_128_by_64(u64 high, u64 low, u64 divisor) {
    constexpr u64 base = u64{1} << 32;
    const u64 d1 = divisor >> 32;
    const u64 d0 = divisor & 0xFFFFFFFF;
    const u64 n1 = low >> 32;
    const u64 n0 = low & 0xFFFFFFFF;

    u64 q1 = high / d1;
    u64 r = high - q1 * d1;
    while (q1 >= base || q1 * d0 > ((r << 32) | n1)) {
        --q1;
        r += d1;
        if (r >= base) {
            break;
        }
    }
    const u64 middle = (high << 32) + n1 - q1 * divisor;  // below the divisor

    u64 q0 = middle / d1;
    r = middle - q0 * d1;
    while (q0 >= base || q0 * d0 > ((r << 32) | n0)) {
        --q0;
        r += d1;
        if (r >= base) {
            break;
        }
    }
    const u64 remainder = (middle << 32) + n0 - q0 * divisor;
    return {(q1 << 32) | q0, remainder};
}

}  // namespace

SoftExtended soft_extended(double value) {
    u64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const u64 fraction = bits & ((u64{1} << 52) - 1);
    if (exponent == 0x7FF) {
        return fraction == 0
                   ? infinity(negative)
                   : SoftExtended{top_bit | quiet_bit | (fraction << 11), max_biased, negative};
    }
    if (exponent == 0) {
        if (fraction == 0) {
            return zero(negative);
        }
        const int shift = std::countl_zero(fraction);  // 12 or more
        return {fraction << shift, bias - 1011 - shift, negative};
    }
    return {top_bit | (fraction << 11), exponent - 1023 + bias, negative};
}

double to_double(SoftExtended value) {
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
        // double, more for a subnormal one.
        const int drop = exponent >= -1022 ? 11 : 11 + (-1022 - exponent);
        u64 kept = 0;
        u64 rest = 0;
        u64 half = 0;
        if (drop < 64) {
            kept = x.significand >> drop;
            rest = x.significand & ((u64{1} << drop) - 1);
            half = u64{1} << (drop - 1);
        } else if (drop == 64) {
            rest = x.significand;
            half = top_bit;
        }  // else below half the smallest subnormal: zero
        if (rest > half || (rest == half && half != 0 && (kept & 1) != 0)) {
            ++kept;  // may carry into the exponent field: still the right encoding
        }
        if (exponent >= -1022) {
            // kept holds the integer bit, 2^52 (2^53 after a carry).
            const u64 biased = static_cast<u64>(exponent + 1023);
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

SoftExtended operator+(SoftExtended a, SoftExtended b) {
    return add_signed(a, b);
}

SoftExtended operator-(SoftExtended a, SoftExtended b) {
    if (is_nan(b)) {
        return propagate_nan(a, b);  // the NaN keeps its sign
    }
    b.negative = !b.negative;
    return add_signed(a, b);
}

SoftExtended operator*(SoftExtended a, SoftExtended b) {
    const bool negative = a.negative != b.negative;
    if (is_special(a) || is_special(b)) {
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
    }
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    Product128 p = multiply_64x64(x.significand, y.significand);
    int exponent = x.exponent + y.exponent - bias + 1;
    if ((p.high & top_bit) == 0) {
        p.high = (p.high << 1) | (p.low >> 63);
        p.low <<= 1;
        --exponent;
    }
    return round_and_pack(negative, exponent, p.high, p.low);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
    const bool negative = a.negative != b.negative;
    if (is_special(a) || is_special(b)) {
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
    }
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    // The dividend's significand over 128 bits, placed so that the quotient
    // has exactly 64 bits.
    int exponent = x.exponent - y.exponent + bias;
    u64 high = x.significand;
    u64 low = 0;
    if (x.significand >= y.significand) {
        low = high << 63;
        high >>= 1;
    } else {
        --exponent;
    }
    const Division d = divide_128_by_64(high, low, y.significand);
    // The rest of the quotient, remainder / divisor, as a rounding word: its
    // top bit says at least a half, any lower bit says more than that. (It is
    // never exactly a half: the quotient of two 64-bit significands has no
    // 65th bit alone.)
    const u64 other = y.significand - d.remainder;
    u64 rest = 0;
    if (d.remainder > other) {
        rest = top_bit | 1;
    } else if (d.remainder == other) {
        rest = top_bit;
    } else if (d.remainder != 0) {
        rest = 1;
    }
    return round_and_pack(negative, exponent, d.quotient, rest);
}

SoftExtended square_root(SoftExtended value) {
    if (is_special(value) || value.negative) {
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
    }
    const Unpacked x = unpack(value);
    // The value is x.significand / 2^63 * 2^k. The radicand n, 128 bits with
    // one of its top two bits set, is the significand shifted so that k's
    // parity is taken into it: the root of n / 2^126 times 2^(k div 2).
    const int k = x.exponent - bias;
    u64 high = x.significand;
    u64 low = 0;
    if ((k & 1) == 0) {
        low = high << 63;
        high >>= 1;
    }
    const int exponent = (k >> 1) + bias;

    // An estimate from above from the top word (the double root is within
    // 2^12 of the true root, which is below 2^64), one Newton step, which
    // from above lands on the integer root or one past it, and the exact test.
    const double estimate = std::sqrt(static_cast<double>(high)) * 4294967296.0;
    u64 root = estimate >= 18446744073709543424.0 ? ~u64{0} : static_cast<u64>(estimate) + 8192;
    const u64 q = divide_128_by_64(high, low, root).quotient;
    root = q + (root - q) / 2;
    Product128 square = multiply_64x64(root, root);
    if (square.high > high || (square.high == high && square.low > low)) {
        --root;
        square = multiply_64x64(root, root);
    }
    // remainder = n - root^2, at most 2 root; the root rounds up when the
    // remainder exceeds root (the true root is then past root + 1/2; it is
    // never exactly there).
    const u64 rem_low = low - square.low;
    const u64 rem_high = high - square.high - (low < square.low ? 1 : 0);
    if (rem_high != 0 || rem_low > root) {
        ++root;
        if (root == 0) {
            return {top_bit, exponent + 1, false};
        }
    }
    return {root, exponent, false};
}
