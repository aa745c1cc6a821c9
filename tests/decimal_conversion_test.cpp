#include "decimal_conversion.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

DecimalConversion convert(const std::string& text) {
    return convert_decimal(text.data(), text.data() + text.size());
}

// The edges of double's range, the ties, and the forms the reader hands over.
TEST(DecimalConversion, RangeEdgesTiesAndForms) {
    constexpr double max = std::numeric_limits<double>::max();
    constexpr double denorm_min = std::numeric_limits<double>::denorm_min();
    struct Case {
        std::string text;
        double value;
        bool overflow;
    };
    const Case cases[] = {
        {"0", 0.0, false},
        {"-0", -0.0, false},
        {"0.", 0.0, false},
        {".5", 0.5, false},
        {"-.5e1", -5.0, false},
        {"1E+2", 100.0, false},
        {"0.1", 0.1, false},
        {"9007199254740993", 9007199254740992.0, false},  // halfway: to even
        {"9007199254740995", 9007199254740996.0, false},  // halfway: to even
        {"9007199254740993" + std::string(700, '0') + "1e-701", 9007199254740994.0, false},
        {"1.7976931348623157e308", max, false},
        {"1.7976931348623158e308", max, false},  // below the halfway point to 2^1024
        {"-1.7976931348623158e308", -max, false},
        {"1.7976931348623159e308", 0, true},
        {"-1e309", 0, true},
        {"1e100000", 0, true},
        {"0.000000001e318", 0, true},
        {"2.2250738585072014e-308", std::numeric_limits<double>::min(), false},
        {"2.2250738585072011e-308", 2.2250738585072009e-308, false},  // subnormal
        {"1e-310", 1e-310, false},
        {"4.9406564584124654e-324", denorm_min, false},
        {"2.4703282292062328e-324", denorm_min, false},  // just above halfway
        {"2.4703282292062327e-324", 0.0, false},         // just below halfway: zero
        {"-2.4703282292062327e-324", -0.0, false},
        {"1e-400", 0.0, false},
        {"-1e-100000", -0.0, false},
        {"1000000000000000000000e-345", 0.0, false},
        {"0.00000000001e-315", 0.0, false},
        {"0.0e99999", 0.0, false},
        {".47454399e30", 0x1.7f5565a739681p+98, false},  // one product of exact doubles
        {"9007199254740993e22", 0x1.0f0cf064dd593p+126, false},
    };
    for (const Case& c : cases) {
        const DecimalConversion r = convert(c.text);
        EXPECT_EQ(r.ptr, c.text.data() + c.text.size()) << c.text;
        EXPECT_EQ(r.overflow, c.overflow) << c.text;
        if (!c.overflow) {
            EXPECT_EQ(r.value, c.value) << c.text;
            EXPECT_EQ(std::signbit(r.value), std::signbit(c.value)) << c.text;
        }
    }
}

// Random texts in the reader's forms against the C library's strtod, whose
// overflow is an infinity with ERANGE.
TEST(DecimalConversion, MatchesStrtod) {
    std::mt19937_64 rng(1220);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < 300'000; ++i) {
        std::string text = rng() % 2 == 0 ? "-" : "";
        const int before = static_cast<int>(rng() % 30);
        const int after = static_cast<int>(rng() % 30);
        const bool point = before == 0 || rng() % 2 == 0;
        for (int k = 0; k < before; ++k) {
            text += static_cast<char>('0' + (k == 0 && rng() % 4 == 0 ? 0 : digit(rng)));
        }
        if (point) {
            text += '.';
        }
        for (int k = 0; k < after || (before == 0 && k == 0); ++k) {
            text += static_cast<char>('0' + digit(rng));
        }
        if (rng() % 4 != 0) {
            text += rng() % 2 == 0 ? 'e' : 'E';
            const auto sign = rng() % 3;
            text += sign == 0 ? "" : sign == 1 ? "+" : "-";
            // Exponents of every size, the edges of the range most often.
            const int edge = rng() % 2 == 0 ? 308 : 324;
            const long exponent = rng() % 3 == 0 ? static_cast<long>(rng() % 400)
                                                 : edge - 35 + static_cast<long>(rng() % 40);
            text += std::to_string(exponent);
        }
        errno = 0;
        const double expected = std::strtod(text.c_str(), nullptr);
        const bool overflow = errno == ERANGE && std::isinf(expected);
        const DecimalConversion r = convert(text);
        ASSERT_EQ(r.ptr, text.data() + text.size()) << text;
        ASSERT_EQ(r.overflow, overflow) << text;
        if (!overflow) {
            ASSERT_EQ(r.value, expected) << text;
            ASSERT_EQ(std::signbit(r.value), std::signbit(expected)) << text;
        }
    }
}

// Short mantissas with small powers of ten, where the value is one product
// or quotient of two exact doubles: rounded once, never twice.
TEST(DecimalConversion, ShortMantissasMatchStrtod) {
    std::mt19937_64 rng(53);
    for (int i = 0; i < 300'000; ++i) {
        const std::uint64_t limit = std::uint64_t{1} << (1 + rng() % 54);
        const std::string text =
            std::to_string(rng() % limit) + "e" + std::to_string(static_cast<int>(rng() % 61) - 30);
        const DecimalConversion r = convert(text);
        ASSERT_EQ(r.ptr, text.data() + text.size()) << text;
        ASSERT_EQ(r.value, std::strtod(text.c_str(), nullptr)) << text;
    }
}

// The longest text it takes.
TEST(DecimalConversion, LongestText) {
    const std::string text = "0." + std::string(decimal_text_capacity - 5, '3') + "e-1";
    ASSERT_EQ(text.size(), decimal_text_capacity);
    const DecimalConversion r = convert(text);
    EXPECT_EQ(r.ptr, text.data() + text.size());
    EXPECT_EQ(r.value, std::strtod(text.c_str(), nullptr));
}

}  // namespace
