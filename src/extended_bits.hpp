#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the number text is built for the x87 extended format");

// The fields of an x87 extended value: the 64-bit significand with its
// explicit integer bit, then the sign and the 15-bit biased exponent,
// little-endian. Read from memory, without touching the x87 unit.
struct ExtendedBits {
    std::uint64_t significand;
    int biased_exponent;  // 0: zero or subnormal; 0x7FFF: infinity or NaN
    bool negative;
};

inline ExtendedBits extended_bits(long double value) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof bytes);
    std::uint64_t significand = 0;
    std::uint16_t top = 0;
    std::memcpy(&significand, bytes, sizeof significand);
    std::memcpy(&top, bytes + 8, sizeof top);
    return {significand, top & 0x7FFF, (top & 0x8000) != 0};
}
