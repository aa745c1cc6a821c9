// The formatter's general path, out of line: every value the inline common
// path in number_format.hpp leaves (zero, infinities, NaNs, subnormals,
// invalid encodings, a rounding too near a tie, a missed scale, values
// outside the quick path's range, exponents of three or four digits).

#include <cstdint>
#include <cstring>
#include <string_view>

#include "decimal_rounding.hpp"
#include "extended_bits.hpp"
#include "number_format.hpp"

namespace number_format_detail {

namespace {

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void put_pair(char* out, unsigned n) {
    std::memcpy(out, digit_pairs + std::size_t{2} * n, 2);
}

char* put_text(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// Zero, infinities, NaNs, the encodings the x87 unit itself refuses as
// invalid (a nonzero exponent without the integer bit), and subnormals.
// Writes the text from p on and returns its end.
char* put_rare(char* p, ExtendedBits bits, int min_exponent_digits) {
    const bool integer_bit = (bits.significand & extended_format::integer_bit) != 0;
    if (extended_format::is_nan(bits) || (bits.biased_exponent != 0 && !integer_bit)) {
        return put_text(p, "nan");
    }
    if (bits.negative) {
        *p++ = '-';
    }
    if (extended_format::is_special(bits)) {
        return put_text(p, "inf");
    }
    if (bits.significand == 0) {
        *p = '0';
        return p + 1;
    }
    return put_digits<0>(p, round_six_digits(bits), min_exponent_digits);
}

}  // namespace

// e, the sign, and |x| < 10000 with at least min_digits digits; returns the
// end of the text.
char* put_any_exponent(char* p, int x, int min_digits) {
    p[0] = 'e';
    p[1] = x < 0 ? '-' : '+';
    const unsigned n = static_cast<unsigned>(x < 0 ? -x : x);
    if (n >= 1000) {
        put_pair(p + 2, n / 100);
        put_pair(p + 4, n % 100);
        return p + 6;
    }
    if (n >= 100 || min_digits >= 3) {
        p[2] = static_cast<char>('0' + n / 100);
        put_pair(p + 3, n % 100);
        return p + 5;
    }
    put_pair(p + 2, n);
    return p + 4;
}

// Every value, by the general path, into out.
void format_general(NumberText& out, ExtendedBits bits, int min_exponent_digits) {
    char* p = out.bytes;
    if (extended_format::is_special(bits) ||
        (bits.significand & extended_format::integer_bit) == 0) {
        p = put_rare(p, bits, min_exponent_digits);
    } else {
        *p = '-';
        p += bits.negative ? 1 : 0;
        p = put_digits<0>(p, round_six_digits(bits), min_exponent_digits);
    }
    out.size = static_cast<std::size_t>(p - out.bytes);
}

}  // namespace number_format_detail
