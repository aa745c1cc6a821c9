#pragma once

// Independent references for the tests: the C library's own conversions.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "response_model.hpp"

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
inline long double make_extended(bool negative, unsigned biased_exponent,
                                 std::uint64_t significand) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, 8);
    const auto top =
        static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | (biased_exponent & 0x7FFFu));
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

#ifdef __SIZEOF_FLOAT128__
// The response in binary128 arithmetic from the same coefficients, rounded
// once to extended: an independent evaluation some 49 bits more precise.
inline ResponseValuesOf<long double> quad_response(ResponseCoefficients c, double f) {
    using Quad = __float128;
    const Quad w = ((Quad{f} + Quad{f}) * Quad{3.141592653589793}) * 1000;
    const Quad w2 = w * w;
    const Quad a = Quad{R1} - Quad{c.rcl} * w2;
    const Quad num = a * a + (Quad{c.rrc} * w) * (Quad{c.rrc} * w);
    const Quad b = Quad{c.r_sum} - Quad{c.rcl} * w2;
    const Quad den = b * b + Quad{c.den_im_sq} * w2;
    const Quad q = num / den;
    Quad g = static_cast<Quad>(__builtin_sqrtl(static_cast<long double>(q)));
    g = (g + q / g) / 2;  // one Newton step to full binary128 precision
    return {static_cast<long double>(num), static_cast<long double>(den),
            static_cast<long double>(g)};
}
#endif
