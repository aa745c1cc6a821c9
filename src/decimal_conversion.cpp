#include "decimal_conversion.hpp"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <version>

// The C library converts where it is the GNU C library, whose strtod is
// correctly rounded: the program then needs nothing of the C++ run-time
// library at run time. The library's std::from_chars for double brings its
// long double fallback with it, and that the library's memory resources and
// exception support, whose initialisers run at every start (an emergency
// pool is allocated for exceptions the program never throws).
// Elsewhere std::from_chars, where the library converts floating-point
// numbers and double arithmetic is evaluated in double. Where it is
// evaluated wider (the x87 unit on 32-bit x86), the library's own short
// path, one multiplication of exact doubles, rounds twice: there too the C
// library converts.
#if defined(__cpp_lib_to_chars) && FLT_EVAL_METHOD == 0 && !defined(__GLIBC__)
#define FREQRESP_FROM_CHARS 1
#else
#define FREQRESP_FROM_CHARS 0
#endif

#if !FREQRESP_FROM_CHARS
#include <locale.h>
#include <atomic>
#include <cerrno>
#include <cmath>
#if __has_include(<xlocale.h>)
#include <xlocale.h>
#endif
#endif

namespace {

#if !FREQRESP_FROM_CHARS

// The "C" locale, made at the first use and kept. Should the C library fail
// to make it, the process's own locale serves: the program never changes it
// from "C". Kept in an atomic rather than a function-local static, whose
// guard would bring in the C++ run-time's exception support; of two threads
// that both make one, one keeps its own and the other frees its.
locale_t c_locale() {
    static std::atomic<locale_t> kept{static_cast<locale_t>(0)};
    locale_t locale = kept.load(std::memory_order_acquire);
    if (locale == static_cast<locale_t>(0)) {
        const locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (made == static_cast<locale_t>(0) ||
            kept.compare_exchange_strong(locale, made, std::memory_order_acq_rel)) {
            return made;
        }
        freelocale(made);
    }
    return locale;
}

#endif

}  // namespace

DecimalConversion convert_decimal(DecimalDigits number) {
    DecimalConversion result{0.0, false};
    // The number as the text "0.DIGITSeEXPONENT", NUL-terminated.
    char text[2 + decimal_digits_capacity + 24];
    const auto count = static_cast<std::size_t>(number.count);
    text[0] = '0';
    text[1] = '.';
    std::copy_n(number.digits, count, text + 2);
    text[2 + count] = 'e';
    char* const last = std::to_chars(text + 3 + count, text + sizeof text - 1, number.exponent).ptr;
    *last = '\0';
#if FREQRESP_FROM_CHARS
    // out of range: the rounded magnitude is zero or beyond the largest
    // double, and 0.D... x 10^exponent with D nonzero is at least 1 exactly
    // when the exponent is positive.
    if (std::from_chars(text, last, result.value).ec == std::errc::result_out_of_range) {
        result.overflow = number.exponent > 0;
        result.value = 0.0;
    }
#else
    const int saved_errno = errno;
    errno = 0;
    const locale_t locale = c_locale();
    result.value = locale != static_cast<locale_t>(0) ? strtod_l(text, nullptr, locale)
                                                      : std::strtod(text, nullptr);
    // ERANGE comes with subnormal and zero results too; only an infinite
    // one is an overflow.
    result.overflow = errno == ERANGE && std::isinf(result.value);
    errno = saved_errno;
#endif
    return result;
}
