/*
 * Checks the portable and the default 64x64-to-128-bit multiply, and a 128-bit right shift,
 * against slow independent calculations. Both multiply tests send their operands through one
 * helper, which computes the reference product and compares the two halves of each implementation
 * with it. Fixed seeds make a given build repeat the same inputs, so a failure can be reproduced.
 */
#include "wide_multiply.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// A schoolbook product of 32-bit limbs, written apart from the code under test.
Product128 reference_product(std::uint64_t a, std::uint64_t b) {
    std::uint32_t x[2] = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32)};
    std::uint32_t y[2] = {static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32)};
    std::uint32_t r[4] = {};
    for (int i = 0; i < 2; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < 2; ++j) {
            // Cannot overflow: with every term at its maximum, (2^32-1)^2 + 2*(2^32-1) is exactly
            // 2^64-1.
            const std::uint64_t t = std::uint64_t{x[i]} * y[j] + r[i + j] + carry;
            r[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        // Plain assignment is enough, because no earlier row has reached this limb: row 0 writes
        // r[0] to r[2], row 1 writes r[1] to r[3].
        r[i + 2] = static_cast<std::uint32_t>(carry);
    }
    return {std::uint64_t{r[3]} << 32 | r[2], std::uint64_t{r[1]} << 32 | r[0]};
}

void expect_product(std::uint64_t a, std::uint64_t b) {
    const Product128 want = reference_product(a, b);
    const Product128 portable = multiply_64x64_portable(a, b);
    const Product128 fast = multiply_64x64(a, b);
    EXPECT_EQ(portable.high, want.high) << a << " * " << b;
    EXPECT_EQ(portable.low, want.low) << a << " * " << b;
    EXPECT_EQ(fast.high, want.high) << a << " * " << b;
    EXPECT_EQ(fast.low, want.low) << a << " * " << b;
}

TEST(WideMultiply, Extremes) {
    constexpr std::uint64_t max = ~std::uint64_t{0};
    const std::uint64_t cases[] = {0,       1,  2, 0xFFFFFFFF, 0x100000000, 0x8000000000000000,
                                   max - 1, max};
    for (const std::uint64_t a : cases) {
        for (const std::uint64_t b : cases) {
            expect_product(a, b);
        }
    }
    // max * max is 2^128 - 2^65 + 1, so the high word is 2^64-2 and the low word 1. Asserting it
    // here also requires the portable version to work in constant expressions.
    static_assert(multiply_64x64_portable(max, max).high == max - 1);
    static_assert(multiply_64x64_portable(max, max).low == 1);
}

TEST(WideMultiply, Random) {
    std::mt19937_64 random(64);
    for (int i = 0; i < 1'000'000; ++i) {
        // Words of every length, so that carries out of each column occur.
        const std::uint64_t a = random() >> (random() % 64);
        const std::uint64_t b = random() >> (random() % 64);
        expect_product(a, b);
    }
}

// The double-word shift against one written bit by bit: bit i of the result
// is bit i + shift of high:low.
TEST(WideMultiply, ShiftRightEveryAmount) {
    std::mt19937_64 rng(3);
    for (int trial = 0; trial < 2000; ++trial) {
        const Product128 value{rng(), rng()};
        for (int shift = 1; shift < 64; ++shift) {
            std::uint64_t want = 0;
            for (int bit = 0; bit < 64; ++bit) {
                // With shift 4, bit 59 comes from bit 63 of low, and bit 60 from position 64,
                // which is bit 0 of high.
                const int from = bit + shift;
                const std::uint64_t word = from < 64 ? value.low : value.high;
                want |= ((word >> (from % 64)) & 1) << bit;
            }
            ASSERT_EQ(shift_right_128(value, shift), want) << shift;
        }
    }
}

}  // namespace
