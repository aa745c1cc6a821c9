#include "decimal_conversion.hpp"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <version>

// std::from_chars where the library converts floating-point numbers and
// double arithmetic is evaluated in double. Where it is evaluated wider (the
// x87 unit on 32-bit x86), the library's own short path, one multiplication
// of exact doubles, rounds twice: there the C library converts.
#if defined(__cpp_lib_to_chars) && FLT_EVAL_METHOD == 0
#define FREQRESP_FROM_CHARS 1
#else
#define FREQRESP_FROM_CHARS 0
#endif

#if !FREQRESP_FROM_CHARS
#include <locale.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#if __has_include(<xlocale.h>)
#include <xlocale.h>
#endif
#endif

namespace {

#if FREQRESP_FROM_CHARS

// Where the first significant digit of a nonzero text stands: the value is
// 0.D... x 10^result with D nonzero. Saturated far outside double's range.
std::int64_t decimal_exponent(const char* p, const char* last) {
    constexpr std::int64_t cap = 100000;
    if (p != last && *p == '-') {
        ++p;
    }
    std::int64_t place = 0;  // the first significant digit's place
    bool point = false;
    bool significant = false;
    for (; p != last && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            point = true;
        } else if (significant) {
            place += point ? 0 : 1;
        } else if (*p != '0') {
            significant = true;
            place += point ? 0 : 1;
        } else if (point) {
            --place;  // a zero between the point and the first significant digit
        }
    }
    std::int64_t exponent = 0;
    if (p != last) {
        ++p;
        const bool negative = p != last && *p == '-';
        if (p != last && (*p == '+' || *p == '-')) {
            ++p;
        }
        for (; p != last; ++p) {
            if (exponent < cap) {
                exponent = exponent * 10 + (*p - '0');
            }
        }
        exponent = negative ? -exponent : exponent;
    }
    place = place < -cap ? -cap : place;
    return place + exponent;
}

#else

// The "C" locale, made once. Should the C library fail to make it, the
// process's own locale serves: the program never changes it from "C".
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

#endif

}  // namespace

DecimalConversion convert_decimal(const char* first, const char* last) {
    DecimalConversion result{0.0, first, false};
#if FREQRESP_FROM_CHARS
    const std::from_chars_result r = std::from_chars(first, last, result.value);
    result.ptr = r.ptr;
    if (r.ec == std::errc::result_out_of_range) {
        // The rounded magnitude is zero or beyond the largest double.
        if (decimal_exponent(first, r.ptr) > 0) {
            result.overflow = true;
        } else {
            result.value = *first == '-' ? -0.0 : 0.0;
        }
    } else if (r.ec != std::errc{}) {
        result.ptr = first;
    }
#else
    const auto size = static_cast<std::size_t>(last - first);
    if (size > decimal_text_capacity) {
        return result;
    }
    // strtod_l reads up to a terminating byte; the text is copied to add one.
    char text[decimal_text_capacity + 1];
    std::memcpy(text, first, size);
    text[size] = '\0';
    char* end = nullptr;
    const int saved_errno = errno;
    errno = 0;
    const locale_t locale = c_locale();
    result.value =
        locale != static_cast<locale_t>(0) ? strtod_l(text, &end, locale) : std::strtod(text, &end);
    // ERANGE comes with subnormal and zero results too; only an infinite
    // one is an overflow.
    result.overflow = errno == ERANGE && std::isinf(result.value);
    errno = saved_errno;
    result.ptr = first + (end - text);
#endif
    return result;
}
