#include "response_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "number_format.hpp"
#include "reference.hpp"

namespace {

// An extended value of either type as long double, which holds it exactly.
[[maybe_unused]] long double held(long double value) {
    return value;
}
long double held(SoftExtended value) {
    return make_extended(value.negative, static_cast<unsigned>(value.biased_exponent),
                         value.significand);
}

std::string text(long double value) {
    return std::string(format_number(extended_bits(value), 3).view());
}
[[maybe_unused]] std::string text(SoftExtended value) {
    return text(held(value));
}

TEST(ResponseModel, Coefficients) {
    // The platform's power function must give the correctly rounded 10^-7.
    ASSERT_EQ(std::pow(10.0, -7.0), 1e-7);
    const ResponseCoefficients c = make_coefficients();
    EXPECT_EQ(text(c.rcl), "5.72775e-006");
    EXPECT_EQ(text(c.rrc), "0.0167992");
    EXPECT_EQ(c.r_sum, 505.32);
    EXPECT_EQ(text(c.den_im_sq), "0.0146892");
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
        ASSERT_EQ(held(v.num_mag_sq), held(w.num_mag_sq));
        ASSERT_EQ(held(v.den_mag_sq), held(w.den_mag_sq));
        ASSERT_EQ(held(v.gain), held(w.gain));
        for (const long double x : {held(v.num_mag_sq), held(v.den_mag_sq), held(v.gain)}) {
            ASSERT_TRUE(std::isfinite(x) && x > 0) << f;
        }
        ASSERT_LE(held(v.gain), 1.0L) << f;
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
        const ResponseValuesOf<long double> r = quad_response(c, f);
        ASSERT_EQ(text(v.num_mag_sq), reference_format(r.num_mag_sq, 3)) << f;
        ASSERT_EQ(text(v.den_mag_sq), reference_format(r.den_mag_sq, 3)) << f;
        ASSERT_EQ(text(v.gain), reference_format(r.gain, 3)) << f;
    }
}
#endif

}  // namespace
