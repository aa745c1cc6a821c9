#include "number_format.hpp"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "decimal_rounding.hpp"
#include "extended_bits.hpp"

static_assert(std::endian::native == std::endian::little, "the digits are laid out in words");

namespace {

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void put_pair(char* out, unsigned n) {
    std::memcpy(out, digit_pairs + std::size_t{2} * n, 2);
}

void put(NumberText& out, const char* text, std::size_t size) {
    std::memcpy(out.bytes + out.size, text, size);
    out.size += size;
}

// Appends the first size (at most 8) bytes of text, held little-endian in a
// word, by one 8-byte store; the bytes past size land in the room NumberText
// keeps behind the text and are overwritten or ignored.
void put_word(NumberText& out, std::uint64_t text, std::size_t size) {
    std::memcpy(out.bytes + out.size, &text, sizeof text);
    out.size += size;
}

// The two digits of n < 100 as two little-endian bytes.
std::uint64_t pair_bits(unsigned n) {
    std::uint16_t pair = 0;
    std::memcpy(&pair, digit_pairs + std::size_t{2} * n, 2);
    return pair;
}

// e, the sign, and |x| with at least min_digits digits (x has at most four).
void put_exponent(NumberText& out, int x, int min_digits) {
    char* p = out.bytes + out.size;
    p[0] = 'e';
    p[1] = x < 0 ? '-' : '+';
    const unsigned n = static_cast<unsigned>(x < 0 ? -x : x);
    if (n >= 1000) {
        put_pair(p + 2, n / 100);
        put_pair(p + 4, n % 100);
        out.size += 6;
    } else if (n >= 100 || min_digits >= 3) {
        p[2] = static_cast<char>('0' + n / 100);
        put_pair(p + 3, n % 100);
        out.size += 5;
    } else {
        put_pair(p + 2, n);
        out.size += 4;
    }
}

// min_exponent_digits 0: look the setting up, only where an exponent is written.
[[gnu::always_inline]] inline NumberText format(ExtendedBits bits, int min_exponent_digits) {
    NumberText out;
    out.size = 0;
    // NaNs, and the encodings the x87 unit itself refuses as invalid (a
    // nonzero exponent without the integer bit), print as "nan".
    const bool integer_bit = (bits.significand >> 63) != 0;
    if ((bits.biased_exponent == 0x7FFF && (bits.significand << 1) != 0) ||
        (bits.biased_exponent != 0 && !integer_bit)) {
        put(out, "nan", 3);
        return out;
    }
    if (bits.negative) {
        out.bytes[out.size++] = '-';
    }
    if (bits.biased_exponent == 0x7FFF) {
        put(out, "inf", 3);
        return out;
    }
    if (bits.significand == 0) {
        out.bytes[out.size++] = '0';
        return out;
    }

    const SixDigits rounded = round_six_digits(bits);
    // The six digits as the low bytes of a word, '0' in the two above: kept
    // in a register, so that no load waits on the stores of the digits.
    const unsigned low = rounded.digits % 10000;
    const std::uint64_t digits = pair_bits(rounded.digits / 10000) | pair_bits(low / 100) << 16 |
                                 pair_bits(low % 100) << 32 | std::uint64_t{0x3030} << 48;
    // The digits up to the last nonzero one: the highest byte that is not
    // '0' (the first digit never is).
    const int last = (63 - std::countl_zero(digits ^ 0x3030303030303030)) / 8;
    const std::size_t significant = static_cast<std::size_t>(last) + 1;

    const int x = rounded.exponent;
    if (x >= 0 && x <= 5) {  // ddd.ddd: x + 1 digits before the point
        const std::size_t whole = static_cast<std::size_t>(x) + 1;
        put_word(out, digits, whole);
        if (significant > whole) {
            out.bytes[out.size++] = '.';
            put_word(out, digits >> (8 * whole), significant - whole);
        }
    } else if (x >= -4 && x < 0) {                       // 0.000ddd
        constexpr std::uint64_t zeros = 0x303030302E30;  // "0.0000", little-endian
        put_word(out, zeros, static_cast<std::size_t>(1 - x));
        put_word(out, digits, significant);
    } else {  // d.ddddde+xxx
        out.bytes[out.size++] = static_cast<char>(digits);
        if (significant > 1) {
            out.bytes[out.size++] = '.';
            put_word(out, digits >> 8, significant - 1);
        }
        if (min_exponent_digits == 0) {
            min_exponent_digits = exponent_digits_from_environment();
        }
        put_exponent(out, x, min_exponent_digits);
    }
    return out;
}

}  // namespace

NumberText format_number(ExtendedBits value, int min_exponent_digits) {
    return format(value, min_exponent_digits < 3 ? 2 : 3);
}

#if FREQRESP_X87_LONG_DOUBLE
NumberText format_number(long double value, int min_exponent_digits) {
    return format(extended_bits(value), min_exponent_digits < 3 ? 2 : 3);
}

// The setting only matters where an exponent is written, so it is looked up
// there, afresh for every such number.
NumberText format_number(long double value) {
    return format(extended_bits(value), 0);
}
#endif

int exponent_digits_from_environment() {
    const char* setting = std::getenv("PRINTF_EXPONENT_DIGITS");
    if (setting != nullptr && setting[0] >= '0' && setting[0] <= '2') {
        return 2;
    }
    return 3;
}
