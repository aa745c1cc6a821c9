#pragma once

#include <cstdint>
#include <cstring>

// The fields of an x87 extended value: the 64-bit significand with its
// explicit integer bit, then the sign and the 15-bit biased exponent.
struct ExtendedBits {
    std::uint64_t significand;
    int biased_exponent;  // 0: zero or subnormal; 0x7FFF: infinity or NaN
    bool negative;
};

// 1 where long double is the x87 80-bit format (x86 with a 64-bit long double
// significand), else 0: there the program computes in software instead.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__LDBL_MANT_DIG__) && \
    __LDBL_MANT_DIG__ == 64
#define FREQRESP_X87_LONG_DOUBLE 1
#else
#define FREQRESP_X87_LONG_DOUBLE 0
#endif

#if FREQRESP_X87_LONG_DOUBLE
#include <bit>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "the x87 extended format: a 64-bit significand and a 15-bit exponent");
static_assert(std::endian::native == std::endian::little && sizeof(long double) >= 10,
              "the x87 value in memory: the significand's 8 bytes first, then sign and exponent");

// The fields of an x87 long double, read from memory without touching the
// x87 unit.
// Reads the 10 bytes the unit stores and no more: a wider load (of the
// padding too) cannot be forwarded from the unit's store and waits until
// the store has reached the cache.
inline ExtendedBits extended_bits(const long double& value) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(&value);
    std::uint64_t significand = 0;
    std::uint16_t top = 0;
    std::memcpy(&significand, bytes, sizeof significand);
    std::memcpy(&top, bytes + 8, sizeof top);
    return {significand, top & 0x7FFF, (top & 0x8000) != 0};
}
#endif
