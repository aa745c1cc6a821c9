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

DecimalConversion convert(const std::string& digits, std::int64_t exponent) {
    return convert_decimal({digits.data(), static_cast<int>(digits.size()), exponent});
}

// The C library's reading of 0.DIGITS x 10^exponent, and whether it
// overflows (an infinity with ERANGE).
struct Expected {
    double value;
    bool overflow;
};
Expected strtod_of(const std::string& digits, std::int64_t exponent) {
    const std::string text = "0." + digits + "e" + std::to_string(exponent);
    errno = 0;
    const double value = std::strtod(text.c_str(), nullptr);
    return {value, errno == ERANGE && std::isinf(value)};
}

// The edges of double's range, the ties, and exponents far outside it.
TEST(DecimalConversion, RangeEdgesAndTies) {
    constexpr double max = std::numeric_limits<double>::max();
    constexpr double denorm_min = std::numeric_limits<double>::denorm_min();
    struct Case {
        std::string digits;
        std::int64_t exponent;  // the value is 0.DIGITS x 10^exponent
        double value;
        bool overflow;
    };
    const Case cases[] = {
        {"1", 0, 0.1, false},
        {"5", 0, 0.5, false},
        {"1", 3, 100.0, false},
        {"9007199254740993", 16, 9007199254740992.0, false},  // halfway: to even
        {"9007199254740995", 16, 9007199254740996.0, false},  // halfway: to even
        {"9007199254740993" + std::string(700, '0') + "1", 16, 9007199254740994.0, false},
        {"17976931348623157", 309, max, false},
        {"17976931348623158", 309, max, false},  // below the halfway point to 2^1024
        {"17976931348623159", 309, 0, true},
        {"1", 310, 0, true},
        {"1", 100001, 0, true},
        {"1", 1'000'000'000'001, 0, true},
        {"1", 10'000'000'000'009, 0, true},
        {"22250738585072014", -307, std::numeric_limits<double>::min(), false},
        {"22250738585072011", -307, 2.2250738585072009e-308, false},  // subnormal
        {"1", -309, 1e-310, false},
        {"49406564584124654", -323, denorm_min, false},
        {"24703282292062328", -323, denorm_min, false},  // just above halfway
        {"24703282292062327", -323, 0.0, false},         // just below halfway: zero
        {"1", -399, 0.0, false},
        {"1", -100000, 0.0, false},
        {"1", -10'000'000'000'009, 0.0, false},
        {"47454399", 30, 0x1.7f5565a739681p+98, false},  // one product of exact doubles
        {"9007199254740993", 38, 0x1.0f0cf064dd593p+126, false},
    };
    for (const Case& c : cases) {
        const DecimalConversion r = convert(c.digits, c.exponent);
        EXPECT_EQ(r.overflow, c.overflow) << c.digits << " " << c.exponent;
        if (!c.overflow) {
            EXPECT_EQ(r.value, c.value) << c.digits << " " << c.exponent;
            EXPECT_FALSE(std::signbit(r.value)) << c.digits << " " << c.exponent;
        }
    }
}

// Random numbers in canonical form against the C library's strtod.
TEST(DecimalConversion, MatchesStrtod) {
    std::mt19937_64 rng(1220);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < 300'000; ++i) {
        const int count = 1 + static_cast<int>(rng() % (rng() % 16 == 0 ? 800 : 30));
        std::string digits(1, static_cast<char>('1' + rng() % 9));
        for (int k = 1; k < count; ++k) {
            digits += static_cast<char>('0' + digit(rng));
        }
        // Exponents of every size, the edges of the range most often.
        const std::int64_t edge = rng() % 2 == 0 ? 309 : -323;
        const std::int64_t exponent = rng() % 3 == 0
                                          ? static_cast<std::int64_t>(rng() % 801) - 400
                                          : edge - 20 + static_cast<std::int64_t>(rng() % 40);
        const Expected expected = strtod_of(digits, exponent);
        const DecimalConversion r = convert(digits, exponent);
        ASSERT_EQ(r.overflow, expected.overflow) << digits << " " << exponent;
        if (!expected.overflow) {
            ASSERT_EQ(r.value, expected.value) << digits << " " << exponent;
        }
    }
}

// Short mantissas with small powers of ten, where the value is one product
// or quotient of two exact doubles: rounded once, never twice.
TEST(DecimalConversion, ShortMantissasMatchStrtod) {
    std::mt19937_64 rng(53);
    for (int i = 0; i < 300'000; ++i) {
        const std::uint64_t limit = std::uint64_t{1} << (1 + rng() % 54);
        const std::string digits = std::to_string(1 + rng() % limit);
        const std::int64_t exponent = static_cast<std::int64_t>(digits.size() + rng() % 61) - 30;
        ASSERT_EQ(convert(digits, exponent).value, strtod_of(digits, exponent).value)
            << digits << " " << exponent;
    }
}

// The most digits it takes.
TEST(DecimalConversion, LongestNumber) {
    const std::string digits(decimal_digits_capacity, '3');
    EXPECT_EQ(convert(digits, 0).value, strtod_of(digits, 0).value);
    EXPECT_EQ(convert(digits, -307).value, strtod_of(digits, -307).value);
}

}  // namespace
