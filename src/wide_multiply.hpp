#pragma once

#include <cstdint>

// The full 128-bit product of two 64-bit words, as two words.
struct Product128 {
    std::uint64_t high;
    std::uint64_t low;
};

// a * b exactly, from 32-bit halves: for compilers without a 128-bit integer.
constexpr Product128 multiply_64x64_portable(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_low = a & 0xFFFFFFFF;
    const std::uint64_t a_high = a >> 32;
    const std::uint64_t b_low = b & 0xFFFFFFFF;
    const std::uint64_t b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_high = a_high * b_high;
    // The middle column: never overflows (each term is below 2^64 - 2^33 + 1).
    const std::uint64_t middle = (low_low >> 32) + (high_low & 0xFFFFFFFF) + low_high;
    return {high_high + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & 0xFFFFFFFF)};
}

// a * b exactly: one multiplication where the compiler has a 128-bit integer,
// the portable form elsewhere. The two give the same words for all inputs.
constexpr Product128 multiply_64x64(std::uint64_t a, std::uint64_t b) {
#ifdef __SIZEOF_INT128__
    __extension__ typedef unsigned __int128 u128;
    const u128 p = static_cast<u128>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    return multiply_64x64_portable(a, b);
#endif
}

// The low 64 bits of the 128-bit value high:low shifted right by shift,
// 0 < shift < 64: one double-word shift where the compiler has a 128-bit
// integer, two shifts and an or elsewhere. The two agree for all inputs.
constexpr std::uint64_t shift_right_128(Product128 value, int shift) {
#ifdef __SIZEOF_INT128__
    __extension__ typedef unsigned __int128 u128;
    const u128 x = static_cast<u128>(value.high) << 64 | value.low;
    return static_cast<std::uint64_t>(x >> (shift & 63));
#else
    return value.high << (64 - shift) | value.low >> shift;
#endif
}
