#include "response_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "number_format.hpp"
#include "platform_io.hpp"
#include "soft_extended.hpp"

#include "number_text.hpp"
#include "reference.hpp"

namespace {

std::string text(const Extended& value) {
    return number_text(extended_bits(value), 3);
}

std::string text(double value) {
    return number_text(extended_bits(soft_extended(value)), 3);
}

bool same_bits(ExtendedBits a, ExtendedBits b) {
    return a.significand == b.significand && a.biased_exponent == b.biased_exponent &&
           a.negative == b.negative;
}

// The three values of two evaluations, in either type, bit for bit.
template <class A, class B>
bool same_values(const A& a, const B& b) {
    return same_bits(extended_bits(a.num_mag_sq), extended_bits(b.num_mag_sq)) &&
           same_bits(extended_bits(a.den_mag_sq), extended_bits(b.den_mag_sq)) &&
           same_bits(extended_bits(a.gain), extended_bits(b.gain));
}

// Positive, finite and nonzero, from the fields.
bool positive_finite(ExtendedBits x) {
    return !x.negative && x.biased_exponent != 0x7FFF && x.significand != 0;
}

TEST(ResponseModel, Coefficients) {
    // The platform's power function must give the correctly rounded 10^-7.
    ASSERT_EQ(std::pow(10.0, -7.0), 1e-7);
    const ResponseCoefficients c = make_coefficients();
    EXPECT_EQ(text(c.rcl), "5.72775e-006");
    EXPECT_EQ(text(c.rrc), "0.0167992");
    EXPECT_EQ(c.r_sum, 505.32);
    EXPECT_EQ(text(c.den_im_sq), "0.0146892");
    // den_im_sq is the double power function's square, which compilers make
    // the correctly rounded product; the C library's own pow agrees here.
    const double im = to_double(soft_extended(c.rrc) + soft_extended(L));
    volatile double two = 2.0;
    EXPECT_EQ(std::pow(im, two), im * im);
    EXPECT_EQ(c.den_im_sq, im * im);
}

std::uint64_t bits_of(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The design's values give the coefficients the circuit has always had, bit
// for bit, through the function of any four values.
TEST(ResponseModel, DesignValuesGiveTheCircuitsCoefficients) {
    const ComponentValues v = design_values();
    EXPECT_EQ(v.R1, 199.12);
    EXPECT_EQ(v.R2, 306.2);
    EXPECT_EQ(v.L, 0.1044);
    // 10^-7 times 2.7553, rounded to 64 bits and then to 53: the double
    // nearest to 2.7553e-7 (and to 275.53 nF written as 275.53e-9).
    EXPECT_EQ(bits_of(v.C), bits_of(2.7553e-7));
    EXPECT_EQ(bits_of(v.C), bits_of(275.53e-9));
    const ResponseCoefficients c = make_coefficients();
    EXPECT_EQ(bits_of(c.rcl), 0x3ed80620bb15ac8bu);
    EXPECT_EQ(bits_of(c.rrc), 0x3f9133d02ab69ecbu);
    EXPECT_EQ(bits_of(c.r_sum), 0x407f951eb851eb85u);
    EXPECT_EQ(bits_of(c.den_im_sq), 0x3f8e1565b0a8bc70u);
    EXPECT_EQ(bits_of(c.r1), bits_of(R1));
    const ResponseCoefficients from_values = make_coefficients(v);
    EXPECT_EQ(std::memcmp(&from_values, &c, sizeof c), 0);
}

// Other values: the coefficients by the same steps, each product and sum
// formed in the software extended type and rounded to double, and the
// square of den_im_sq's sum in double.
TEST(ResponseModel, OtherValuesFormTheirCoefficients) {
    std::mt19937_64 rng(41);
    std::uniform_real_distribution<double> log10_value(-12.0, 12.0);
    for (int i = 0; i < 100'000; ++i) {
        const ComponentValues v{std::pow(10.0, log10_value(rng)), std::pow(10.0, log10_value(rng)),
                                std::pow(10.0, log10_value(rng)), std::pow(10.0, log10_value(rng))};
        const ResponseCoefficients c = make_coefficients(v);
        ASSERT_EQ(bits_of(c.r1), bits_of(v.R1));
        const auto round2 = [](SoftExtended x) { return to_double(x); };
        const SoftExtended r1 = soft_extended(v.R1);
        const SoftExtended r2 = soft_extended(v.R2);
        const SoftExtended l = soft_extended(v.L);
        const SoftExtended cap = soft_extended(v.C);
        ASSERT_EQ(bits_of(c.rcl), bits_of(round2(r1 * cap * l)));
        ASSERT_EQ(bits_of(c.rrc), bits_of(round2(r2 * r1 * cap)));
        ASSERT_EQ(bits_of(c.r_sum), bits_of(round2(r2 + r1)));
        const double im = round2(soft_extended(c.rrc) + l);
        ASSERT_EQ(bits_of(c.den_im_sq), bits_of(im * im));
        // The gain at 0 Hz is R1 / (R1 + R2), as the circuit's divider.
        const ResponseValues at_zero = evaluate_response(c, 0.0);
        EXPECT_EQ(text(at_zero.gain), text(to_double(r1 / soft_extended(c.r_sum))));
    }
}

TEST(ResponseModel, DesignTable) {
    struct Row {
        double f;
        const char* num;
        const char* den;
        const char* gain;
    };
    const Row rows[] = {
        {0, "39648.8", "255348", "0.394047"},
        {1, "11870.5", "657860", "0.134328"},
        {-1, "11870.5", "657860", "0.134328"},
        {2, "542113", "2.47897e+006", "0.467637"},
        {10, "5.03463e+008", "5.46708e+008", "0.959635"},
        {100, "5.11235e+012", "5.11666e+012", "0.999579"},
        {1.7976931348623157e308, "5.34011e+1237", "5.34011e+1237", "1"},
        {0.9168, "9446.61", "586814", "0.126878"},
        {0.5, "23117.1", "346389", "0.258336"},
        {-0.5, "23117.1", "346389", "0.258336"},
        {5, "3.00241e+007", "4.0997e+007", "0.855773"},
        {1.5, "120955", "1.30481e+006", "0.304466"},
        // Outside what the reader delivers, but an infinity must take the
        // general path of the software type, not the common one for normal
        // values: the x87 unit's infinities and its NaN from inf / inf.
        {std::numeric_limits<double>::infinity(), "inf", "inf", "nan"},
        {-std::numeric_limits<double>::infinity(), "inf", "inf", "nan"},
    };
    const ResponseCoefficients c = make_coefficients();
    for (const Row& row : rows) {
        const ResponseValues v = evaluate_response(c, row.f);
        EXPECT_EQ(text(v.num_mag_sq), row.num) << row.f;
        EXPECT_EQ(text(v.den_mag_sq), row.den) << row.f;
        EXPECT_EQ(text(v.gain), row.gain) << row.f;
    }
    EXPECT_EQ(text(evaluate_response(c, 0.9).gain), "0.127199");
    EXPECT_EQ(text(evaluate_response(c, 0.9384).gain), "0.127405");
}

double random_frequency(std::mt19937_64& rng) {
    std::uint64_t bits = rng() & ~(std::uint64_t{0x7FF} << 52);
    const std::uint64_t exponent = rng() % 0x7FF;  // finite: any exponent but all ones
    bits |= exponent << 52;
    double f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(ResponseModel, EvenInFrequencyPositiveAndFinite) {
    std::mt19937_64 rng(5);
    const ResponseCoefficients c = make_coefficients();
    for (int i = 0; i < 200'000; ++i) {
        const double f = random_frequency(rng);
        const ResponseValues v = evaluate_response(c, f);
        const ResponseValues w = evaluate_response(c, -f);
        ASSERT_TRUE(same_values(v, w)) << f;
        for (const ExtendedBits x :
             {extended_bits(v.num_mag_sq), extended_bits(v.den_mag_sq), extended_bits(v.gain)}) {
            ASSERT_TRUE(positive_finite(x)) << f;
        }
        const ExtendedBits gain = extended_bits(v.gain);  // at most 1
        ASSERT_TRUE(gain.biased_exponent < 16383 ||
                    (gain.biased_exponent == 16383 && gain.significand == std::uint64_t{1} << 63))
            << f;
    }
}

#ifdef REFERENCE_HAS_BINARY128
TEST(ResponseModel, PrintsAsAPreciseReference) {
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> log10_khz(-8.0, 308.0);
    const ResponseCoefficients c = make_coefficients();
    for (int i = 0; i < 100'000; ++i) {
        const double f = i % 2 == 0 ? std::pow(10.0, log10_khz(rng)) : random_frequency(rng);
        const ResponseValues v = evaluate_response(c, f);
        const auto r = quad_response(c, f);
        if (i == 0) {
            std::printf("reference in %s\n", reference_binary128);
        }
        ASSERT_EQ(text(v.num_mag_sq), reference_format(r.num_mag_sq, 3)) << f;
        ASSERT_EQ(text(v.den_mag_sq), reference_format(r.den_mag_sq, 3)) << f;
        ASSERT_EQ(text(v.gain), reference_format(r.gain, 3)) << f;
    }
}
#else
TEST(ResponseModel, PrintsAsAPreciseReference) {
    GTEST_SKIP() << "no binary128 arithmetic here: the program is compared byte for byte with "
                    "the x87 build (e2e.Random)";
}
#endif

#if FREQRESP_X87_LONG_DOUBLE
// Frequencies of every magnitude and written form for the bit-for-bit
// comparisons: subnormal doubles, both signs, zeros and the largest double
// among them (the edges first).
double mixed_frequency(std::mt19937_64& rng, int i) {
    std::uniform_real_distribution<double> log10_khz(-8.0, 308.0);
    static const double edges[] = {0.0,
                                   -0.0,
                                   std::numeric_limits<double>::max(),
                                   -std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::denorm_min(),
                                   -std::numeric_limits<double>::denorm_min(),
                                   0.9168,
                                   0.9384,
                                   1e-300,
                                   1e300};
    switch (i % 4) {
        case 0:
            return random_frequency(rng);
        case 1:
            return std::pow(10.0, log10_khz(rng)) * ((rng() & 1) != 0 ? -1 : 1);
        case 2:  // a subnormal
            return std::ldexp(static_cast<double>(rng() >> 12), -1074);
        default:
            return i / 4 < static_cast<int>(std::size(edges))
                       ? edges[i / 4]
                       : std::round(log10_khz(rng) * 1000) / 100000;  // typed forms: 0.00123
    }
}

// The model's steps in the software type against the x87 unit: the four
// coefficients and every bit of the three values.
TEST(ResponseModel, SoftwareTypeMatchesTheX87Unit) {
    prepare_process();
    const ResponseCoefficients soft = make_coefficients_in<SoftExtended>();
    const ResponseCoefficients x87 = make_coefficients_in<long double>();
    EXPECT_EQ(std::memcmp(&soft, &x87, sizeof soft), 0);
    std::mt19937_64 rng(23);
    for (int i = 0; i < 3'000'000; ++i) {
        const double f = mixed_frequency(rng, i);
        const ResponseValuesOf<SoftExtended> s = evaluate_response_in<SoftExtended>(soft, f);
        const ResponseValuesOf<long double> x = evaluate_response_in<long double>(x87, f);
        ASSERT_TRUE(same_values(s, x)) << f;
    }
}

// Other component values: the coefficients the same in both types, and
// every bit of the three values, with the frequencies of every magnitude.
TEST(ResponseModel, SoftwareTypeMatchesTheX87UnitForOtherValues) {
    prepare_process();
    std::mt19937_64 rng(43);
    std::uniform_real_distribution<double> log10_value(-15.0, 15.0);
    for (int circuit = 0; circuit < 2'000; ++circuit) {
        // Every tenth circuit the design's with one value changed, as a person
        // tries one part after another.
        ComponentValues v = design_values();
        if (circuit % 10 == 0) {
            double* const fields[] = {&v.R1, &v.R2, &v.L, &v.C};
            *fields[circuit / 10 % 4] *= std::pow(10.0, log10_value(rng) / 5);
        } else {
            v = {std::pow(10.0, log10_value(rng)), std::pow(10.0, log10_value(rng)),
                 std::pow(10.0, log10_value(rng)), std::pow(10.0, log10_value(rng))};
        }
        const ResponseCoefficients soft = make_coefficients_in<SoftExtended>(v);
        const ResponseCoefficients x87 = make_coefficients_in<long double>(v);
        ASSERT_EQ(std::memcmp(&soft, &x87, sizeof soft), 0) << circuit;
        for (int i = 0; i < 500; ++i) {
            const double f = mixed_frequency(rng, i);
            const ResponseValuesOf<SoftExtended> s = evaluate_response_in<SoftExtended>(soft, f);
            const ResponseValuesOf<long double> x = evaluate_response_in<long double>(x87, f);
            ASSERT_TRUE(same_values(s, x)) << f;
        }
    }
}

// The software type's common path at its edges, against the x87 unit: the
// smallest and largest frequencies, those that leave it (zero, subnormal,
// infinite, NaN), coefficients at both ends of double's range (where the
// common path's bound on every intermediate value is tightest), zero or
// negative (which it leaves), and a difference that is exactly zero.
TEST(ResponseModel, SoftwareTypeAtTheEdgesOfItsCommonPath) {
    prepare_process();
    const ResponseCoefficients c = make_coefficients();
    constexpr double big = std::numeric_limits<double>::max();
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    constexpr double least_normal = std::numeric_limits<double>::min();
    const double frequencies[] = {0.0,
                                  -0.0,
                                  tiny,
                                  -tiny,
                                  least_normal,
                                  least_normal / 3,
                                  big,
                                  -big,
                                  1e-300,
                                  1e300,
                                  std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  1.0,
                                  1e3};
    const double coefficient_values[] = {0.0, tiny,  least_normal, 1e-300, 1.0,  1e300,
                                         big, -tiny, -1.0,         -big,   -0.0, -9.2e32};
    const auto check = [](ResponseCoefficients k, double f) {
        const ResponseValuesOf<SoftExtended> s = evaluate_response_in<SoftExtended>(k, f);
        const ResponseValuesOf<long double> x = evaluate_response_in<long double>(k, f);
        return same_values(s, x);
    };
    for (const double f : frequencies) {
        EXPECT_TRUE(check(c, f)) << f;
        for (int which = 0; which < 5; ++which) {
            for (const double v : coefficient_values) {
                ResponseCoefficients k = c;
                double* const fields[] = {&k.rcl, &k.rrc, &k.r_sum, &k.den_im_sq, &k.r1};
                *fields[which] = v;
                EXPECT_TRUE(check(k, f)) << f << " coefficient " << which << " = " << v;
            }
        }
    }
    // b = r_sum - rcl w^2, or a = r1 - rcl w^2, exactly zero, which the
    // common path leaves to the operators: r_sum or r1 made the double that
    // rcl w^2 is, for frequencies where that product has no more than 53
    // significant bits.
    int zeros = 0;
    for (double f = 1.0; zeros < 20 && f < 1.1; f = std::nextafter(f, 2.0)) {
        const SoftExtended omega =
            soft_extended(f) * soft_extended(3.141592653589793) * soft_extended(2000.0);
        const SoftExtended rcl_omega_sq = soft_extended(c.rcl) * (omega * omega);
        if ((rcl_omega_sq.significand & 0x7FF) != 0) {
            continue;
        }
        ResponseCoefficients k = c;
        k.r_sum = to_double(rcl_omega_sq);
        ++zeros;
        ASSERT_TRUE(check(k, f)) << f;
        k = c;
        k.r1 = to_double(rcl_omega_sq);
        ASSERT_TRUE(check(k, f)) << f;
    }
    EXPECT_EQ(zeros, 20);
}

// The evaluation as the circuit's steps are written, one x87 operation
// each: w = ((f + f) pi) 1000, every square by the power function, w^2
// formed afresh for each use. The model takes shortcuts that must give the
// same bits (w as (f pi) 2000, w^2 formed once).
TEST(ResponseModel, StepsAsWrittenGiveTheSameBits) {
    prepare_process();
    const ResponseCoefficients c = make_coefficients();
    const auto w = [](double x) { return static_cast<long double>(x); };
    std::mt19937_64 rng(29);
    for (int i = 0; i < 2'000'000; ++i) {
        const double f = mixed_frequency(rng, i);
        const long double omega = ((w(f) + w(f)) * w(3.141592653589793)) * w(1000);
        const long double a = w(c.r1) - w(c.rcl) * std::pow(omega, 2.0L);
        const long double num = std::pow(a, 2.0L) + std::pow(w(c.rrc) * omega, 2.0L);
        const long double b = w(c.r_sum) - w(c.rcl) * std::pow(omega, 2.0L);
        const long double den = std::pow(b, 2.0L) + w(c.den_im_sq) * std::pow(omega, 2.0L);
        const long double gain = std::sqrt(num / den);
        const ResponseValues v = evaluate_response(c, f);
        ASSERT_TRUE(same_bits(extended_bits(v.num_mag_sq), extended_bits(num))) << f;
        ASSERT_TRUE(same_bits(extended_bits(v.den_mag_sq), extended_bits(den))) << f;
        ASSERT_TRUE(same_bits(extended_bits(v.gain), extended_bits(gain))) << f;
    }
}
#else
constexpr const char* no_x87_unit =
    "no x87 unit here: the program's output is compared byte for byte with the x87 build's "
    "(e2e.Random)";
TEST(ResponseModel, SoftwareTypeMatchesTheX87Unit) {
    GTEST_SKIP() << no_x87_unit;
}
TEST(ResponseModel, StepsAsWrittenGiveTheSameBits) {
    GTEST_SKIP() << no_x87_unit;
}
TEST(ResponseModel, SoftwareTypeMatchesTheX87UnitForOtherValues) {
    GTEST_SKIP() << no_x87_unit;
}
#endif

}  // namespace
