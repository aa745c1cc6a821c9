#pragma once

// Independent references for the tests: the C library's own conversions, and
// binary128 arithmetic.
//
// The tests hold extended values in long double: on x86 that is the x87
// format itself; where long double is binary128 (64-bit ARM, RISC-V, MIPS
// and IBM Z Linux, and the tests on POWER, built with the IEEE long double)
// it holds every x87 value exactly, and extended_value rounds any other one
// to the x87 format first, so both sides of a comparison see the same 80-bit
// value. Where long double is double (32-bit ARM) nothing holds them: the
// tests that need a holder report themselves skipped with
// reference_no_holder, which names the checks that cover the same code there.

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "extended_bits.hpp"
#include "response_model.hpp"

#if LDBL_MANT_DIG == 113
#define REFERENCE_BINARY128_LONG_DOUBLE 1
#else
#define REFERENCE_BINARY128_LONG_DOUBLE 0
#endif

// 1 where long double holds every extended value (see above), else 0.
#if FREQRESP_X87_LONG_DOUBLE || REFERENCE_BINARY128_LONG_DOUBLE
#define REFERENCE_EXTENDED_LONG_DOUBLE 1
#else
#define REFERENCE_EXTENDED_LONG_DOUBLE 0
#endif

// The holder of the tests' extended values, named in their output.
inline constexpr const char* reference_holder = FREQRESP_X87_LONG_DOUBLE ? "the x87 long double"
                                                : REFERENCE_BINARY128_LONG_DOUBLE
                                                    ? "the binary128 long double"
                                                    : "none: long double is double";

// Why a test that needs extended values in long double does not run here,
// and what checks the same code instead.
inline constexpr const char* reference_no_holder =
    "no type here holds extended values (long double is double, no binary128): the formatter "
    "is checked against the committed hard cases (Corpus.FormatterHardCases), against the C "
    "library on doubles (FormatNumber.MatchesCLibraryOnDoubles) and the whole program byte for "
    "byte against the x87 build (e2e.Random)";

#ifdef _WIN32
#define REFERENCE_SNPRINTF __mingw_snprintf
#else
#define REFERENCE_SNPRINTF std::snprintf
#endif

// The C library's general notation made the program's: "nan" without a
// sign, the exponent widened to at least min_exponent_digits digits.
inline std::string widened_exponent(std::string out, int min_exponent_digits) {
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

// The C library's exact "%.6g" of a double, as reference_format gives it:
// every double is an extended value, so this oracle needs no wider type.
inline std::string reference_format_double(double value, int min_exponent_digits) {
    char text[64];
    REFERENCE_SNPRINTF(text, sizeof text, "%.6g", value);
    return widened_exponent(text, min_exponent_digits);
}

// The extended fields of a double, from its own bits: the significand
// shifted up to the explicit integer bit, a subnormal normalized.
inline ExtendedBits double_fields(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) {
        return {fraction == 0 ? std::uint64_t{1} << 63 : std::uint64_t{0xC000000000000000}, 0x7FFF,
                negative};
    }
    if (biased == 0) {
        if (fraction == 0) {
            return {0, 0, negative};
        }
        const int shift = std::countl_zero(fraction);  // the value is fraction 2^-1074
        return {fraction << shift, -1074 + 63 - shift + 16383, negative};
    }
    return {(fraction | std::uint64_t{1} << 52) << 11, biased - 1023 + 16383, negative};
}

#if REFERENCE_EXTENDED_LONG_DOUBLE
#if REFERENCE_BINARY128_LONG_DOUBLE

// The x87 format's limits, as binary128 values.
inline constexpr int extended_min_exponent = -16382;      // of the smallest normal, 2^-16382
inline constexpr int extended_quantum_exponent = -16445;  // of the smallest subnormal

// The value rounded to the x87 extended format: a 64-bit significand, ties
// to even, gradual underflow, an infinity beyond the largest value.
inline long double extended_value(long double value) {
    if (!std::isfinite(value) || value == 0) {
        return value;
    }
    int exponent = 0;
    static_cast<void>(std::frexp(value, &exponent));  // |value| = m 2^exponent, m in [0.5, 1)
    const int quantum = std::max(exponent - 64, extended_quantum_exponent);
    // Scaling by powers of two is exact here; rint rounds to nearest, ties to even.
    const long double rounded = std::ldexp(std::rint(std::ldexp(value, -quantum)), quantum);
    const long double largest = std::ldexp(static_cast<long double>(~std::uint64_t{0}), 16383 - 63);
    return std::fabs(rounded) > largest ? std::copysign(HUGE_VALL, value) : rounded;
}

// The fields of an extended value (see extended_value) held in long double.
inline ExtendedBits extended_bits(long double value) {
    value = extended_value(value);
    const bool negative = std::signbit(value);
    if (std::isnan(value)) {
        return {std::uint64_t{0xC000000000000000}, 0x7FFF, negative};
    }
    if (std::isinf(value)) {
        return {std::uint64_t{1} << 63, 0x7FFF, negative};
    }
    if (value == 0) {
        return {0, 0, negative};
    }
    int exponent = 0;
    const long double m = std::frexp(std::fabs(value), &exponent);
    int biased = exponent - 1 + 16383;
    int shift = 64;  // the significand m 2^64, integer bit at the top
    if (biased <= 0) {
        shift += biased - 1;  // subnormal: the quantum 2^-16445
        biased = 0;
    }
    const auto significand = static_cast<std::uint64_t>(std::ldexp(m, shift));
    return {significand, biased, negative};
}

// The next extended value after value (an extended value) towards toward.
inline long double next_extended(long double value, long double toward) {
    if (std::isnan(value) || std::isnan(toward) || value == toward) {
        return toward;
    }
    if (value == 0) {
        return std::copysign(std::ldexp(1.0L, extended_quantum_exponent), toward);
    }
    int exponent = 0;
    const long double m = std::frexp(std::fabs(value), &exponent);
    int quantum = std::max(exponent - 64, extended_quantum_exponent);
    const bool smaller = (toward > value) == (value < 0);
    if (smaller && m == 0.5L && quantum > extended_quantum_exponent) {
        --quantum;  // below a power of two the values are twice as dense
    }
    const long double step = std::ldexp(1.0L, quantum);
    return extended_value(toward > value ? value + step : value - step);
}

#else

// On x86, long double is the extended format itself.
inline long double extended_value(long double value) {
    return value;
}

inline long double next_extended(long double value, long double toward) {
    return std::nextafter(value, toward);
}

#endif

// An extended value from its fields: sign, 15-bit biased exponent and the
// 64-bit significand with its explicit integer bit. Where long double is
// binary128 only canonical encodings are taken (the integer bit set exactly
// when the exponent is not 0).
inline long double make_extended(bool negative, unsigned biased_exponent,
                                 std::uint64_t significand) {
#if REFERENCE_BINARY128_LONG_DOUBLE
    long double magnitude = 0;
    if (biased_exponent >= 0x7FFF) {
        magnitude =
            (significand << 1) == 0 ? HUGE_VALL : std::numeric_limits<long double>::quiet_NaN();
    } else {
        const int unbiased =
            biased_exponent == 0 ? 1 - 16383 : static_cast<int>(biased_exponent) - 16383;
        magnitude = std::ldexp(static_cast<long double>(significand), unbiased - 63);
    }
    return negative ? -magnitude : magnitude;
#else
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, 8);
    const auto top =
        static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | (biased_exponent & 0x7FFFu));
    std::memcpy(bytes + 8, &top, 2);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
#endif
}

// The extended format's largest, smallest normal and smallest subnormal values.
inline long double extended_max() {
    return make_extended(false, 0x7FFE, ~std::uint64_t{0});
}
inline long double extended_min() {
    return make_extended(false, 1, std::uint64_t{1} << 63);
}
inline long double extended_denorm_min() {
    return make_extended(false, 0, 1);
}

// The C library's exact general notation, "%.6Lg", of the value as the
// extended format holds it, with the exponent widened to at least
// min_exponent_digits digits.
inline std::string reference_format(long double value, int min_exponent_digits) {
    char text[64];
    REFERENCE_SNPRINTF(text, sizeof text, "%.6Lg", extended_value(value));
    return widened_exponent(text, min_exponent_digits);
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

#if defined(__SIZEOF_FLOAT128__) || REFERENCE_BINARY128_LONG_DOUBLE
#define REFERENCE_HAS_BINARY128 1

// The arithmetic of quad_response, named in the tests' output.
inline constexpr const char* reference_binary128 =
    REFERENCE_BINARY128_LONG_DOUBLE ? "the binary128 long double" : "GCC's __float128";

// The response in binary128 arithmetic from the same coefficients, rounded
// once to extended: an independent evaluation some 49 bits more precise.
inline ResponseValuesOf<long double> quad_response(ResponseCoefficients c, double f) {
#if REFERENCE_BINARY128_LONG_DOUBLE
    using Quad = long double;
#else
    using Quad = __float128;
#endif
    const Quad w = ((Quad{f} + Quad{f}) * Quad{3.141592653589793}) * 1000;
    const Quad w2 = w * w;
    const Quad a = Quad{c.r1} - Quad{c.rcl} * w2;
    const Quad num = a * a + (Quad{c.rrc} * w) * (Quad{c.rrc} * w);
    const Quad b = Quad{c.r_sum} - Quad{c.rcl} * w2;
    const Quad den = b * b + Quad{c.den_im_sq} * w2;
    const Quad q = num / den;
    Quad g = static_cast<Quad>(__builtin_sqrtl(static_cast<long double>(q)));
    g = (g + q / g) / 2;  // one Newton step to full binary128 precision
    return {extended_value(static_cast<long double>(num)),
            extended_value(static_cast<long double>(den)),
            extended_value(static_cast<long double>(g))};
}
#endif  // REFERENCE_HAS_BINARY128
#endif  // REFERENCE_EXTENDED_LONG_DOUBLE
