#pragma once

#include <cstdint>
#include <cstring>

// The fields of an x87 extended value: the 64-bit significand with its
// explicit integer bit, then the sign and the 15-bit biased exponent.
struct ExtendedBits {
    std::uint64_t significand;
    int biased_exponent;  // 0: zero or subnormal; max_biased: infinity or NaN
    bool negative;
};

// The format's facts, written once: a normal value is
// significand * 2^(biased_exponent - bias - 63) with the integer bit set and
// the biased exponent from 1 to max_finite_biased; a subnormal (biased
// exponent 0, the integer bit clear) is significand * 2^(1 - bias - 63).
namespace extended_format {

inline constexpr int significand_bits = 64;
inline constexpr int bias = 16383;
inline constexpr int max_biased = 0x7FFF;  // infinities and NaNs
inline constexpr int max_finite_biased = max_biased - 1;
inline constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;
// The power of two of a subnormal's last bit, the format's smallest quantum.
inline constexpr int quantum_exponent = 1 - bias - (significand_bits - 1);
static_assert(quantum_exponent == -16445);

// An infinity or a NaN.
constexpr bool is_special(ExtendedBits x) {
    return x.biased_exponent == max_biased;
}

// A NaN: the top exponent with any fraction bit below the integer bit.
constexpr bool is_nan(ExtendedBits x) {
    return x.biased_exponent == max_biased && (x.significand << 1) != 0;
}

// Whether the biased exponent is that of a normal value, 1 to
// max_finite_biased (one unsigned comparison).
constexpr bool normal_exponent(int biased_exponent) {
    return static_cast<unsigned>(biased_exponent - 1) < static_cast<unsigned>(max_finite_biased);
}

// A normal value: a normal exponent and the integer bit set.
constexpr bool is_normal(ExtendedBits x) {
    return normal_exponent(x.biased_exponent) && (x.significand & integer_bit) != 0;
}

}  // namespace extended_format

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

static_assert(std::numeric_limits<long double>::digits == extended_format::significand_bits &&
                  std::numeric_limits<long double>::max_exponent == extended_format::bias + 1,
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
    return {significand, top & extended_format::max_biased, (top & 0x8000) != 0};
}
#endif
