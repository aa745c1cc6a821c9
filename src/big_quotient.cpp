#include "big_quotient.hpp"

#include <algorithm>
#include <cstddef>

namespace {

// Unsigned big integer of 32-bit limbs, least significant first. 420 limbs
// hold 13440 bits; the largest operand met here, m * 5^4957, has under 11600.
struct BigInt {
    static constexpr std::size_t capacity = 420;
    std::uint32_t limb[capacity];
    std::size_t size;  // limbs in use; no leading zero limb
};

void trim(BigInt& a) {
    while (a.size > 0 && a.limb[a.size - 1] == 0) {
        --a.size;
    }
}

void assign(BigInt& a, std::uint64_t value) {
    a.limb[0] = static_cast<std::uint32_t>(value);
    a.limb[1] = static_cast<std::uint32_t>(value >> 32);
    a.size = 2;
    trim(a);
}

void multiply_small(BigInt& a, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < a.size; ++i) {
        const std::uint64_t product = std::uint64_t{a.limb[i]} * factor + carry;
        a.limb[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) {
        a.limb[a.size++] = static_cast<std::uint32_t>(carry);
    }
}

void multiply_pow5(BigInt& a, int n) {
    constexpr std::uint32_t pow5_13 = 1220703125;  // the largest power of 5 in 32 bits
    for (; n >= 13; n -= 13) {
        multiply_small(a, pow5_13);
    }
    std::uint32_t rest = 1;
    for (; n > 0; --n) {
        rest *= 5;
    }
    multiply_small(a, rest);
}

void shift_left(BigInt& a, int bits) {
    if (a.size == 0 || bits == 0) {
        return;
    }
    const std::size_t words = static_cast<std::size_t>(bits) / 32;
    const unsigned rest = static_cast<unsigned>(bits) % 32;
    std::size_t size = a.size + words + 1;
    a.limb[size - 1] = 0;
    for (std::size_t i = a.size; i-- > 0;) {
        const std::uint64_t wide = std::uint64_t{a.limb[i]} << rest;
        a.limb[i + words + 1] |= static_cast<std::uint32_t>(wide >> 32);
        a.limb[i + words] = static_cast<std::uint32_t>(wide);
    }
    std::fill(a.limb, a.limb + words, 0u);
    a.size = size;
    trim(a);
}

void shift_right_one(BigInt& a) {
    for (std::size_t i = 0; i < a.size; ++i) {
        const std::uint32_t high = i + 1 < a.size ? a.limb[i + 1] : 0;
        a.limb[i] = (a.limb[i] >> 1) | (high << 31);
    }
    trim(a);
}

int compare(const BigInt& a, const BigInt& b) {
    if (a.size != b.size) {
        return a.size < b.size ? -1 : 1;
    }
    for (std::size_t i = a.size; i-- > 0;) {
        if (a.limb[i] != b.limb[i]) {
            return a.limb[i] < b.limb[i] ? -1 : 1;
        }
    }
    return 0;
}

// a -= b, where a >= b.
void subtract(BigInt& a, const BigInt& b) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.size; ++i) {
        const std::uint64_t sub = (i < b.size ? b.limb[i] : 0) + borrow;
        const std::uint64_t cur = a.limb[i];
        a.limb[i] = static_cast<std::uint32_t>(cur - sub);
        borrow = cur < sub ? 1 : 0;
    }
    trim(a);
}

}  // namespace

ScaledQuotient exact_scaled_quotient(std::uint64_t m, int e2, int k) {
    // m * 2^e2 / 10^k = m * 5^-k * 2^(e2 - k), split into numerator and denominator.
    BigInt num, den;
    assign(num, m);
    assign(den, 1);
    if (k < 0) {
        multiply_pow5(num, -k);
    } else {
        multiply_pow5(den, k);
    }
    const int twos = e2 - k;
    if (twos >= 0) {
        shift_left(num, twos);
    } else {
        shift_left(den, -twos);
    }

    // Restoring division, one quotient bit at a time from bit 23 down.
    constexpr int quotient_bits = 24;
    shift_left(den, quotient_bits - 1);
    std::uint32_t quotient = 0;
    for (int bit = quotient_bits - 1; bit >= 0; --bit) {
        if (compare(num, den) >= 0) {
            subtract(num, den);
            quotient |= std::uint32_t{1} << bit;
        }
        if (bit > 0) {
            shift_right_one(den);
        }
    }
    // num is now the remainder and den the original denominator.
    shift_left(num, 1);
    return {quotient, compare(num, den)};
}
