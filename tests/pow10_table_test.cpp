#include "pow10_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#ifdef FREQRESP_HAVE_MPFR
#include <mpfr.h>
#endif

namespace {

// The exact small powers, by integer arithmetic: 10^j = 5^j * 2^j with
// 5^j < 2^64 for j <= 27, so the mantissa is 5^j shifted to the top.
TEST(Pow10Table, SmallPowersExact) {
    std::uint64_t five = 1;
    for (int j = 0; j <= 27; ++j) {
        const int shift = j + 63 - pow10_table::floor_log2_pow10(j);
        EXPECT_EQ(pow10_table::mantissa(j), five << shift) << j;
        EXPECT_EQ((five << shift) >> shift, five) << j;  // nothing shifted out
        five *= 5;
    }
}

#ifdef FREQRESP_HAVE_MPFR
// Every power of the table against MPFR's 10^j to 320 bits: the mantissa in
// [2^63, 2^64) with the exponent floor(log2 10^j), and within max_error_units
// units in its last place of the exact one.
TEST(Pow10Table, EveryPowerWithinItsBoundOfMpfr) {
    mpfr_t exact;
    mpfr_t table;
    mpfr_t error;
    mpfr_inits2(320, exact, table, error, static_cast<mpfr_ptr>(nullptr));
    double worst = 0;
    for (int j = pow10_table::min_power; j <= pow10_table::max_power; ++j) {
        mpfr_set_ui(exact, 10, MPFR_RNDN);
        mpfr_pow_si(exact, exact, j, MPFR_RNDN);
        const int e = pow10_table::floor_log2_pow10(j);
        ASSERT_EQ(mpfr_get_exp(exact) - 1, e) << j;  // MPFR's significand is in [1/2, 1)
        const std::uint64_t m = pow10_table::mantissa(j);
        ASSERT_GE(m, std::uint64_t{1} << 63) << j;
        mpfr_set_ui_2exp(table, static_cast<unsigned long>(m >> 32), 32, MPFR_RNDN);
        mpfr_add_ui(table, table, static_cast<unsigned long>(m & 0xFFFFFFFF), MPFR_RNDN);
        mpfr_mul_2si(exact, exact, 63 - e, MPFR_RNDN);  // the exact mantissa
        mpfr_sub(error, table, exact, MPFR_RNDN);
        mpfr_abs(error, error, MPFR_RNDN);
        const double units = mpfr_get_d(error, MPFR_RNDU);
        ASSERT_LT(units, pow10_table::max_error_units) << j;
        if (j >= 0 && j <= 27) {
            ASSERT_EQ(units, 0) << j;
        }
        worst = units > worst ? units : worst;
    }
    mpfr_clears(exact, table, error, static_cast<mpfr_ptr>(nullptr));
    std::printf("largest error: %.4f units in the last place\n", worst);
}
#endif

}  // namespace
