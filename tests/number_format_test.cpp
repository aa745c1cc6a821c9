#include "number_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "decimal_rounding.hpp"
#include "number_text.hpp"
#include "reference.hpp"
#include "soft_extended.hpp"

namespace {

#if REFERENCE_EXTENDED_LONG_DOUBLE
std::string text(long double value, int digits = 3) {
    return number_text(extended_bits(value), digits);
}

struct Example {
    long double value;
    const char* three;  // with the default three-digit exponent
    const char* two;    // with the two-digit minimum
};

TEST(FormatNumber, DesignExamples) {
    const Example examples[] = {
        {39648.7744L, "39648.8", "39648.8"},
        {255348.3024L, "255348", "255348"},
        {0.3940473363L, "0.394047", "0.394047"},
        {2478970.376L, "2.47897e+006", "2.47897e+06"},
        {503463074.4L, "5.03463e+008", "5.03463e+08"},
        {0.0000057277529L, "5.72775e-006", "5.72775e-06"},
        {0.0001L, "0.0001", "0.0001"},
        {0.00001L, "1e-005", "1e-05"},
        {100000.0L, "100000", "100000"},
        {999999.4L, "999999", "999999"},
        {999999.5L, "1e+006", "1e+06"},
        {123456.5L, "123456", "123456"},
        {123457.5L, "123458", "123458"},
        {1234567.0L, "1.23457e+006", "1.23457e+06"},
        {1.0L, "1", "1"},
        {5.34e1237L, "5.34e+1237", "5.34e+1237"},
        {0.0L, "0", "0"},
        {-0.0L, "-0", "-0"},
        {-2.5L, "-2.5", "-2.5"},
        {-1e-300L, "-1e-300", "-1e-300"},
        {0.000123456789L, "0.000123457", "0.000123457"},
        {std::numeric_limits<long double>::infinity(), "inf", "inf"},
        {-std::numeric_limits<long double>::infinity(), "-inf", "-inf"},
        {std::numeric_limits<long double>::quiet_NaN(), "nan", "nan"},
        {-std::numeric_limits<long double>::quiet_NaN(), "nan", "nan"},
        {extended_max(), "1.18973e+4932", "1.18973e+4932"},
        {extended_min(), "3.3621e-4932", "3.3621e-4932"},
        {extended_denorm_min(), "3.6452e-4951", "3.6452e-4951"},
    };
    for (const Example& e : examples) {
        EXPECT_EQ(text(e.value, 3), e.three) << static_cast<double>(e.value);
        EXPECT_EQ(text(e.value, 2), e.two) << static_cast<double>(e.value);
    }
}
#endif

// Encodings arithmetic never makes: a pseudo-denormal is the value it
// stands for; an unnormal, which the x87 unit refuses, prints as nan.
TEST(FormatNumber, NonCanonicalEncodings) {
    const auto shown = [](ExtendedBits bits) { return number_text(bits, 3); };
    EXPECT_EQ(shown({std::uint64_t{1} << 63, 0, false}), "3.3621e-4932");
    EXPECT_EQ(shown({0xC000000000000000, 0, true}), "-5.04315e-4932");
    EXPECT_EQ(shown({0x4000000000000000, 16383, false}), "nan");
    EXPECT_EQ(shown({0, 0x7FFF, false}), "nan");
}

// Doubles against the C library's exact conversion, an oracle that needs no
// type wider than double: random bit patterns (every exponent, subnormals,
// infinities and NaNs), and on both sides of each point d.ddddd5 x 10^x
// where the six digits change, at every decimal exponent of the format,
// exact ties among them wherever a double holds one.
TEST(FormatNumber, MatchesCLibraryOnDoubles) {
    std::printf("oracle: the C library's \"%%.6g\" of doubles\n");
    const auto shown = [](double d, int digits) { return number_text(double_fields(d), digits); };
    std::mt19937_64 rng(20261221);
    for (int i = 0; i < 300'000; ++i) {
        const std::uint64_t bits = rng();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        const int digits = 2 + (i & 1);
        ASSERT_EQ(shown(d, digits), reference_format_double(d, digits)) << std::hex << bits;
    }
    std::uniform_int_distribution<int> six(100000, 999999);
    const double infinity = std::numeric_limits<double>::infinity();
    for (int x = -330; x <= 308; ++x) {
        for (int i = 0; i < 20; ++i) {
            char point[40];
            std::snprintf(point, sizeof point, "%s%d5e%d", i % 2 ? "-" : "", six(rng), x - 6);
            const double d = std::strtod(point, nullptr);
            for (const double v : {d, std::nextafter(d, infinity), std::nextafter(d, -infinity)}) {
                ASSERT_EQ(shown(v, 3), reference_format_double(v, 3)) << point;
            }
        }
    }
}

#if REFERENCE_EXTENDED_LONG_DOUBLE
// Every kind of value against the C library's exact conversion.
TEST(FormatNumber, MatchesCLibraryOnRandomValues) {
    std::printf("extended values held in %s\n", reference_holder);
    std::mt19937_64 rng(20261220);
    for (int i = 0; i < 1'000'000; ++i) {
        const long double v = random_extended(rng);
        const int digits = 2 + (i & 1);
        ASSERT_EQ(text(v, digits), reference_format(v, digits)) << i;
    }
}

// Every six-digit pattern, in each layout: plain integer, plain with a
// point, after leading zeros, and with an exponent of two, three and four
// digits. The digits are laid out from one fixed-point product per value,
// so every pattern is checked, not a sample.
TEST(FormatNumber, EverySixDigitPatternMatchesCLibrary) {
    const long double scales[] = {1.0L, 1e-3L, 1e-9L, 10.0L, 1e-105L, 1e1200L};
    for (int d = 100000; d <= 999999; ++d) {
        for (const long double scale : scales) {
            const long double v = d * scale;
            ASSERT_EQ(text(v), reference_format(v, 3)) << d;
        }
    }
}

// Every exponent of at most two digits, each written from one word of a
// table: both signs of the exponent, two and three digits, both signs of the
// value.
TEST(FormatNumber, EveryShortExponentMatchesCLibrary) {
    for (int x = -99; x <= 99; ++x) {
        const long double v = 3.14159L * std::pow(10.0L, static_cast<long double>(x));
        for (const long double signed_v : {v, -v}) {
            for (const int digits : {2, 3}) {
                ASSERT_EQ(text(signed_v, digits), reference_format(signed_v, digits)) << x;
            }
        }
    }
}

// Values whose magnitude is typical of the program's output.
TEST(FormatNumber, MatchesCLibraryOnModerateValues) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> log10_magnitude(-12.0, 1300.0);
    for (int i = 0; i < 500'000; ++i) {
        const long double v =
            std::pow(10.0L, static_cast<long double>(log10_magnitude(rng))) * (1 + 1e-3L * (i % 7));
        ASSERT_EQ(text(v), reference_format(v, 3)) << i;
    }
}

// Nearest extended values to x.xxxxx5 ties, to powers of ten and to the
// switches between notations, with their neighbours a few units away, over
// the whole exponent range.
TEST(FormatNumber, MatchesCLibraryNextToRoundingBoundaries) {
    std::mt19937_64 rng(99);
    std::uniform_int_distribution<int> six(100000, 999999);
    for (int x = -4951; x <= 4932; ++x) {
        const long double scale = std::pow(10.0L, static_cast<long double>(x - 5));
        const long double boundaries[] = {
            (six(rng) + 0.5L) * scale,
            std::pow(10.0L, static_cast<long double>(x)),
            999999.5L * scale,
            99999.95L * scale * 10,
        };
        for (const long double given : boundaries) {
            const long double b = extended_value(given);
            if (!std::isfinite(b) || b == 0) {
                continue;
            }
            long double lo = b, hi = b;
            for (int step = 0; step < 4; ++step) {
                ASSERT_EQ(text(lo), reference_format(lo, 3)) << x;
                ASSERT_EQ(text(hi), reference_format(hi, 3)) << x;
                lo = next_extended(lo, 0.0L);
                hi = next_extended(hi, std::numeric_limits<long double>::infinity());
            }
        }
    }
}

// Exact ties: d.ddddd5 x 10^x is representable for 5 <= x <= 22.
TEST(FormatNumber, ExactTiesRoundToEven) {
    std::mt19937_64 rng(3);
    std::uniform_int_distribution<int> six(100000, 999999);
    for (int x = 5; x <= 22; ++x) {
        for (int i = 0; i < 200; ++i) {
            const long double tie =
                (six(rng) + 0.5L) * std::pow(10.0L, static_cast<long double>(x - 5));
            ASSERT_EQ(text(tie), reference_format(tie, 3)) << x;
            ASSERT_EQ(text(next_extended(tie, 0.0L)),
                      reference_format(next_extended(tie, 0.0L), 3));
        }
    }
    EXPECT_EQ(text(1000005000000000000.0L), "1e+018");
    EXPECT_EQ(text(1000015000000000000.0L), "1.00002e+018");
    EXPECT_EQ(text(next_extended(1000005000000000000.0L, 2e18L)), "1.00001e+018");
}
#endif

// Every binary exponent, subnormals included, at the smallest and largest
// significand and one between: each meets its own power of ten in the table
// and its own shift of the scaled product.
TEST(RoundSixDigits, EveryBinaryExponentMatchesExactPath) {
    std::mt19937_64 rng(5);
    for (unsigned biased = 0; biased < 0x7FFF; ++biased) {
        const std::uint64_t top = biased == 0 ? 0 : std::uint64_t{1} << 63;
        const std::uint64_t significands[] = {biased == 0 ? 1 : top,
                                              ~std::uint64_t{0} >> (biased == 0),
                                              (rng() >> (biased == 0)) | top};
        for (const std::uint64_t significand : significands) {
            const ExtendedBits bits{significand, static_cast<int>(biased), false};
            const SixDigits fast = round_six_digits(bits);
            const SixDigits exact = round_six_digits_exact(bits);
            ASSERT_EQ(fast.digits, exact.digits) << biased << " " << significand;
            ASSERT_EQ(fast.exponent, exact.exponent) << biased << " " << significand;
            // The quick path, for normal values: the same digits, or none.
            if (biased != 0) {
                const SixDigits quick = round_six_digits_quick(bits);
                if (quick.digits != 0) {
                    ASSERT_EQ(quick.digits, exact.digits) << biased << " " << significand;
                    ASSERT_EQ(quick.exponent, exact.exponent) << biased << " " << significand;
                }
            }
        }
    }
}

// The six digits as one word of text, from two triples, for every six-digit
// number and on every platform: the digits, then two '0' bytes.
TEST(FormatNumber, DigitWordForEverySixDigitNumber) {
    for (std::uint32_t n = 100000; n <= 999999; ++n) {
        char text[8];
        number_format_detail::store_word(text, number_format_detail::digit_word(n));
        ASSERT_EQ(std::string(text, sizeof text), std::to_string(n) + "00") << n;
    }
}

// The quick path's own powers are the table's, word for word, and its
// shift is the general path's.
TEST(RoundSixDigits, NearPowersAreTheTablesPowers) {
    using namespace decimal_rounding_detail;
    for (int i = 0; i < near_power_count; ++i) {
        const int j = near_power_min + i;
        EXPECT_EQ(near_powers.mantissa[i], pow10_table::mantissa(j)) << j;
        EXPECT_EQ(near_powers.high_shift_base[i], -1 - pow10_table::floor_log2_pow10(j)) << j;
    }
}

// The quick path's scale from the binade: on both sides of every power of
// ten in its range (the power's own mantissa, the significands next to it,
// each binade's smallest and largest), it has the exact path's digits or
// gives up; at 10^0 to 10^5, where both the value and its scale 10^(P - 5)
// are exact, it settles the power itself.
TEST(RoundSixDigits, QuickPathScaleAtEachPowerOfTen) {
    using namespace decimal_rounding_detail;
    for (int p = quick_exponent_min; p < quick_exponent_max; ++p) {
        const int binade = pow10_table::floor_log2_pow10(p);
        const std::uint64_t m = pow10_table::mantissa(p);
        const int biased = binade + extended_format::bias;
        const std::uint64_t significands[] = {
            m - 2, m - 1, m, m + 1, m + 2, extended_format::integer_bit, ~std::uint64_t{0}};
        for (const std::uint64_t significand : significands) {
            if (significand < extended_format::integer_bit) {
                continue;  // below 10^0 = 2^0: the binade below
            }
            const ExtendedBits bits{significand, biased, false};
            const SixDigits quick = round_six_digits_quick(bits);
            const SixDigits exact = round_six_digits_exact(bits);
            if (quick.digits != 0) {
                ASSERT_EQ(quick.digits, exact.digits) << p << " " << significand;
                ASSERT_EQ(quick.exponent, exact.exponent) << p << " " << significand;
            }
        }
        if (p >= 0 && p <= 5) {
            const SixDigits power = round_six_digits_quick({m, biased, false});
            EXPECT_EQ(power.digits, 100000u) << p;
            EXPECT_EQ(power.exponent, p) << p;
        }
    }
}

// At both ends of the quick path's range (values near 9.5e-7 and 8.5e37)
// and across them, every binary exponent: many significands, among them the
// smallest and the largest, and every one the quick path settles has the
// exact path's digits; inside the ends it settles nearly all.
TEST(RoundSixDigits, QuickPathAtTheEndsOfItsPowers) {
    using namespace decimal_rounding_detail;
    // The first digit's power X = k + 5 for the scales k = -j of the near
    // powers, and one more where the rounding carries.
    constexpr int lowest_x = 5 - (near_power_min + near_power_count - 1);
    constexpr int highest_x = 6 - near_power_min;
    static_assert(lowest_x == -7 && highest_x == 38);
    static_assert(lowest_x == quick_exponent_min && highest_x == quick_exponent_max);
    std::mt19937_64 rng(23);
    constexpr int bias = extended_format::bias;
    // 2^-24 ~ 6e-8 to 2^-16 ~ 1.5e-5, and 2^123 ~ 1e37 to 2^130 ~ 1.4e39.
    const int ranges[][2] = {{bias - 24, bias - 16}, {bias + 123, bias + 130}};
    for (const auto& range : ranges) {
        for (int biased = range[0]; biased <= range[1]; ++biased) {
            int given_up = 0;
            constexpr int count = 4000;
            for (int i = 0; i < count; ++i) {
                const std::uint64_t significand =
                    i == 0 ? extended_format::integer_bit
                           : (i == 1 ? ~std::uint64_t{0} : rng() | extended_format::integer_bit);
                const ExtendedBits bits{significand, biased, false};
                const SixDigits quick = round_six_digits_quick(bits);
                const SixDigits exact = round_six_digits_exact(bits);
                if (quick.digits == 0) {
                    ++given_up;
                    continue;
                }
                ASSERT_EQ(quick.digits, exact.digits) << biased << " " << significand;
                ASSERT_EQ(quick.exponent, exact.exponent) << biased << " " << significand;
                EXPECT_GE(exact.exponent, lowest_x) << biased;
                EXPECT_LE(exact.exponent, highest_x) << biased;
            }
            // Inside (from 2^-17 to 2^123): few give up; outside (2^-23
            // and below, 2^127 and above): all.
            const bool inside = biased >= bias - 17 && biased <= bias + 122;
            const bool outside = biased <= bias - 23 || biased >= bias + 127;
            if (inside) {
                EXPECT_LT(given_up, count / 10) << biased;
            }
            if (outside) {
                EXPECT_EQ(given_up, count) << biased;
            }
        }
    }
}

// The values of the rounding tests: in long double where it holds extended
// values, else in double (each of them an extended value too).
#if REFERENCE_EXTENDED_LONG_DOUBLE
using Held = long double;
ExtendedBits held_bits(Held value) {
    return extended_bits(value);
}
#else
using Held = double;
ExtendedBits held_bits(Held value) {
    return double_fields(value);
}
#endif

// The quick path gives the exact digits or gives up, and gives up on few
// values of the program's usual magnitudes.
TEST(RoundSixDigits, QuickPathAgreesOrGivesUp) {
    std::printf("values held in %s\n",
                REFERENCE_EXTENDED_LONG_DOUBLE ? reference_holder : "double");
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<Held> exponent(-6, 17);
    int given_up = 0;
    constexpr int count = 200'000;
    for (int i = 0; i < count; ++i) {
        const Held v = std::pow(Held{10}, exponent(rng));
        const ExtendedBits bits = held_bits(v);
        const SixDigits quick = round_six_digits_quick(bits);
        const SixDigits exact = round_six_digits_exact(bits);
        if (quick.digits == 0) {
            ++given_up;
            continue;
        }
        ASSERT_EQ(quick.digits, exact.digits) << i;
        ASSERT_EQ(quick.exponent, exact.exponent) << i;
    }
    // About 3 in 100 miss the first scale; a tenth of all would mean the
    // scale estimate has gone wrong.
    EXPECT_LT(given_up, count / 10);
    // Exact ties lie at one half: the approximation cannot side them, so the
    // quick path leaves every one of them to the exact path.
    for (const Held tie : {999999.5, 123456.5, 100000.5, 1234565.0, 1000005e3}) {
        EXPECT_EQ(round_six_digits_quick(held_bits(tie)).digits, 0u) << static_cast<double>(tie);
    }
}

// The exact path alone agrees with the fast one and with the C library,
// the extremes of the format included (where long double holds them; the
// committed hard cases hold them everywhere).
TEST(RoundSixDigits, ExactPathMatchesFastPath) {
#if REFERENCE_EXTENDED_LONG_DOUBLE
    for (const long double v :
         {extended_max(), extended_min(), extended_denorm_min(), 999999.5L, 1e-5L, 1e6L}) {
        const SixDigits exact = round_six_digits_exact(extended_bits(v));
        const SixDigits fast = round_six_digits(extended_bits(v));
        EXPECT_EQ(exact.digits, fast.digits);
        EXPECT_EQ(exact.exponent, fast.exponent);
        EXPECT_EQ(text(v), reference_format(v, 3));
    }
#endif
    std::mt19937_64 rng(11);
    for (int i = 0; i < 20'000; ++i) {
        // A random positive finite value, normal or subnormal, from its fields.
        const std::uint64_t bits = rng();
        const auto biased = static_cast<int>(rng() % 32767);
        const std::uint64_t top = std::uint64_t{1} << 63;
        const ExtendedBits v{biased == 0 ? (bits & ~top) : (bits | top), biased, false};
        if (v.significand == 0) {
            continue;
        }
        const SixDigits fast = round_six_digits(v);
        const SixDigits exact = round_six_digits_exact(v);
        ASSERT_EQ(fast.digits, exact.digits) << i;
        ASSERT_EQ(fast.exponent, exact.exponent) << i;
    }
}

#if !REFERENCE_EXTENDED_LONG_DOUBLE
// The same names, reported as skipped with what checks their code here.
#define SKIPPED_WITHOUT_HOLDER(suite, name)  \
    TEST(suite, name) {                      \
        GTEST_SKIP() << reference_no_holder; \
    }
SKIPPED_WITHOUT_HOLDER(FormatNumber, DesignExamples)
SKIPPED_WITHOUT_HOLDER(FormatNumber, MatchesCLibraryOnRandomValues)
SKIPPED_WITHOUT_HOLDER(FormatNumber, EverySixDigitPatternMatchesCLibrary)
SKIPPED_WITHOUT_HOLDER(FormatNumber, EveryShortExponentMatchesCLibrary)
SKIPPED_WITHOUT_HOLDER(FormatNumber, MatchesCLibraryOnModerateValues)
SKIPPED_WITHOUT_HOLDER(FormatNumber, MatchesCLibraryNextToRoundingBoundaries)
SKIPPED_WITHOUT_HOLDER(FormatNumber, ExactTiesRoundToEven)
#endif

}  // namespace
