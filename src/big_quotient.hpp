#pragma once

#include <cstdint>

// The integer part of m * 2^e2 / 10^k and where the fraction left over lies
// against one half, computed exactly with big integers. Slow (microseconds),
// allocation-free, and valid over the whole range of the extended format:
// |e2| <= 16600 and |k| <= 5000. The caller picks k so that the quotient is
// below 2^24.
struct ScaledQuotient {
    std::uint32_t quotient;
    int half_order;  // < 0: fraction below 1/2; 0: exactly 1/2; > 0: above
};

ScaledQuotient exact_scaled_quotient(std::uint64_t m, int e2, int k);
