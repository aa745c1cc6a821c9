#pragma once

// Independent references for the tests: the C library's own conversions.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#ifdef _WIN32
#define REFERENCE_SNPRINTF __mingw_snprintf
#else
#define REFERENCE_SNPRINTF std::snprintf
#endif

// The C library's exact general notation, "%.6Lg", with the exponent widened
// to at least min_exponent_digits digits.
inline std::string reference_format(long double value, int min_exponent_digits) {
    char text[64];
    REFERENCE_SNPRINTF(text, sizeof text, "%.6Lg", value);
    std::string out = text;
    if (out == "-nan") {
        out = "nan";
    }
    const std::size_t e = out.find('e');
    if (e != std::string::npos) {
        std::size_t first = e + 2;  // past the exponent's sign
        while (out.size() - first > 2 && out[first] == '0') {
            ++first;
        }
        const std::size_t digits = out.size() - first;
        const std::size_t wanted = static_cast<std::size_t>(min_exponent_digits);
        const std::size_t pad = digits < wanted ? wanted - digits : 0;
        out = out.substr(0, e + 2) + std::string(pad, '0') + out.substr(first);
    }
    return out;
}

// An x87 extended value from its fields: sign, 15-bit biased exponent and the
// 64-bit significand with its explicit integer bit.
inline long double make_extended(bool negative, unsigned biased_exponent, std::uint64_t significand) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, 8);
    const auto top = static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | (biased_exponent & 0x7FFFu));
    std::memcpy(bytes + 8, &top, 2);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// A random finite extended value: any sign, any exponent, normal or subnormal.
inline long double random_extended(std::mt19937_64& rng) {
    const std::uint64_t bits = rng();
    const bool negative = (rng() & 1) != 0;
    const unsigned biased = static_cast<unsigned>(rng() % 32767);  // 0 (subnormal) .. 32766
    const std::uint64_t significand =
        biased == 0 ? (bits & ~(std::uint64_t{1} << 63)) : (bits | (std::uint64_t{1} << 63));
    return make_extended(negative, biased, significand);
}
