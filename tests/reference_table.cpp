// An independent reference for the whole program: reads white-space separated
// numbers with the C library's strtod, evaluates the response in binary128
// arithmetic and prints each value with the C library's exact "%.6Lg",
// exponents widened to three digits. Only well-formed numbers are expected.
// Where there is no binary128 arithmetic it says so and exits with status 77
// (the end-to-end tests' "skipped").

#include <cstdio>
#include <cstdlib>
#include <string>

#include "reference.hpp"
#include "response_model.hpp"

#ifdef _WIN32
#define REFERENCE_STRTOD __mingw_strtod
#else
#define REFERENCE_STRTOD std::strtod
#endif

#ifndef REFERENCE_HAS_BINARY128

int main() {
    std::fputs("no binary128 arithmetic on this platform\n", stderr);
    return 77;
}

#else

int main() {
    const ResponseCoefficients c = make_coefficients();
    std::string token;
    int ch = 0;
    while ((ch = std::getchar()) != EOF || !token.empty()) {
        if (ch != EOF && ch != ' ' && (ch < '\t' || ch > '\r')) {
            token += static_cast<char>(ch);
            continue;
        }
        if (token.empty()) {
            continue;
        }
        const double f = REFERENCE_STRTOD(token.c_str(), nullptr);
        token.clear();
        const ResponseValuesOf<long double> r = quad_response(c, f);
        for (const long double v : {r.num_mag_sq, r.den_mag_sq, r.gain}) {
            std::printf("%s\n", reference_format(v, 3).c_str());
        }
        if (ch == EOF) {
            break;
        }
    }
    return 0;
}

#endif
