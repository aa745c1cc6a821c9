#pragma once

// The printed text of a number, inline for the run loop (the general path
// out of line, in number_format.cpp). decimal_rounding gives six correctly
// rounded digits and the power of ten of the first; here they become text
// without a loop: the six digits as one word of ASCII (two triples of
// digits from a table, split by one fixed-point product), the last nonzero
// digit from the word's highest byte that is not '0', an exponent of at
// most two digits as one word from a table, and each part of the layout
// (digits, point, leading zeros, exponent) stored as a whole word into the
// room NumberText keeps behind the text. The common path (a normal value
// from 2^-20 to 2^126 whose digits the first product settles, so that its
// exponent has at most two digits) is one stretch of straight code, one
// test of its own; everything else (zero, infinities, NaNs, subnormals, a rounding too
// near a tie, a missed scale, other magnitudes) goes to one general path.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "decimal_rounding.hpp"
#include "extended_bits.hpp"

// The printed text of one number, held in place: at most 14 bytes, with room
// behind them (for a line end, and for the formatter's 8-byte copies).
struct NumberText {
    char bytes[24];
    std::size_t size;

    std::string_view view() const { return {bytes, size}; }
};

// The lines of three numbers, each number's text and a line feed: one call
// for the three lines of one value, whose formatting shares one frame.
// Each text is the general notation with six significant digits, from the
// exact value of an extended-precision number (never narrowed to double):
// correctly rounded, ties to even; plain decimal for decimal exponents
// -4..5, otherwise d.ddddde+XXX; trailing zeros dropped; the exponent with at
// least min_exponent_digits digits (3, or 2 for any smaller count). Zero
// gives "0", infinities "inf" and "-inf", a NaN "nan". The text never
// depends on the locale. The values are given by their fields (see
// extended_bits).
struct NumberLines {
    NumberText line[3];
};

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "a word of text is put in order by one byte swap or none");

namespace number_format_detail {

// The words below hold text with its first byte lowest, whatever the
// machine's byte order; store_word stores them (with one byte swap where it
// is big-endian).

// The eight bytes of word into the text at p, the lowest first.
inline void store_word(char* p, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(p, &word, sizeof word);
}

// The three digits of every n < 1000 as the three low bytes of a word, the
// first lowest.
struct DigitTriples {
    std::uint32_t triple[1000];
};

constexpr DigitTriples make_digit_triples() {
    DigitTriples t{};
    for (std::uint32_t n = 0; n < 1000; ++n) {
        t.triple[n] = ('0' + n / 100) | ('0' + n / 10 % 10) << 8 | ('0' + n % 10) << 16;
    }
    return t;
}

inline constexpr DigitTriples digit_triples = make_digit_triples();

// The six digits of 100000 <= n <= 999999 as the low bytes of a word, '0' in
// the two above: two triples. n / 1000 is read off in 32.32 fixed point,
// y = n * 4294968 (2^32 / 1000 rounded up, by 0.704): y / 2^32 exceeds
// n / 1000 by n * 0.704 / 2^32 < 1.7e-4, which cannot carry the fraction
// (n mod 1000) / 1000 <= 0.999 to the next integer, so the integer part is
// n / 1000; the fraction's 32 bits hold (n mod 1000) / 1000 + e with
// e < 1.7e-4, and times 1000 that is n mod 1000 plus under 0.17, whose
// integer part is n mod 1000 (checked for every n in the tests).
inline std::uint64_t digit_word(std::uint32_t n) {
    const std::uint64_t y = std::uint64_t{n} * 4294968;
    const std::uint64_t low = ((y & 0xFFFFFFFF) * 1000) >> 32;
    return digit_triples.triple[y >> 32] | std::uint64_t{digit_triples.triple[low]} << 24 |
           std::uint64_t{0x3030} << 48;
}

// "e+XX" and "e+0XX" for every exponent the common path can give (from
// quick_exponent_min to quick_exponent_max, all of two digits), as words of
// text.
inline constexpr int exponent_word_min = decimal_rounding_detail::quick_exponent_min;
inline constexpr int exponent_word_count =
    decimal_rounding_detail::quick_exponent_max - exponent_word_min + 1;
static_assert(exponent_word_min > -100 && exponent_word_min + exponent_word_count <= 100,
              "the common path's exponents have two digits");

struct ExponentWords {
    std::uint64_t words[2][exponent_word_count];  // [three digits][x - exponent_word_min]
};

constexpr ExponentWords make_exponent_words() {
    ExponentWords t{};
    for (int three = 0; three < 2; ++three) {
        for (int x = exponent_word_min; x < exponent_word_min + exponent_word_count; ++x) {
            const unsigned n = static_cast<unsigned>(x < 0 ? -x : x);
            const std::uint64_t sign = x < 0 ? std::uint64_t{'-'} : std::uint64_t{'+'};
            const std::uint64_t tens = '0' + n / 10;
            const std::uint64_t ones = '0' + n % 10;
            const std::uint64_t number =
                three ? ('0' | tens << 8 | ones << 16) : (tens | ones << 8);
            t.words[three][x - exponent_word_min] = 'e' | sign << 8 | number << 16;
        }
    }
    return t;
}

inline constexpr ExponentWords exponent_words = make_exponent_words();

// e, the sign, and x, one of the common path's exponents, with at least
// MinDigits (2 or 3) digits, from one table word stored at once; returns the
// end of the text.
template <int MinDigits>
[[gnu::always_inline]] inline char* put_short_exponent(char* p, int x) {
    constexpr bool three = MinDigits >= 3;
    const std::uint64_t text = exponent_words.words[three ? 1 : 0][x - exponent_word_min];
    store_word(p, text);
    return p + (three ? 5 : 4);
}

// e, the sign, and |x| < 10000 with at least min_digits digits; returns the
// end of the text. Out of line, in number_format.cpp.
char* put_any_exponent(char* p, int x, int min_digits);

// The text of a rounded value whose sign is already written, from p on;
// returns the end of the text. The layout follows the decimal exponent x of
// the rounded value; each part is stored as a word, its unused bytes landing
// in the room NumberText keeps behind the text. The exponent with at least
// min_exponent_digits digits. ShortExponentDigits 2 or 3: the caller knows
// that x is one of the common path's exponents (exponent_words) and that
// min_exponent_digits is that count, and the exponent comes from one table
// word; 0: any exponent, out of line.
template <int ShortExponentDigits>
[[gnu::always_inline]] inline char* put_digits(char* p, SixDigits rounded,
                                               int min_exponent_digits) {
    const std::uint64_t digits = digit_word(rounded.digits);
    // The digits up to the last nonzero one: the highest byte that is not
    // '0' (the first digit never is).
    // (The | 1 changes no byte that counts, the lowest byte being nonzero
    // already, and spares the test for a zero word.)
    const int last = (63 - std::countl_zero((digits ^ 0x3030303030303030) | 1)) / 8;
    const std::size_t significant = static_cast<std::size_t>(last) + 1;

    const int x = rounded.exponent;
    if (x >= 0 && x <= 5) {  // ddd.ddd: x + 1 digits before the point
        const std::size_t whole = static_cast<std::size_t>(x) + 1;
        store_word(p, digits);
        if (significant <= whole) {
            return p + whole;
        }
        const std::uint64_t rest = '.' | (digits >> (8 * whole)) << 8;
        store_word(p + whole, rest);
        return p + significant + 1;
    }
    if (x >= -4 && x < 0) {                              // 0.000ddd
        constexpr std::uint64_t zeros = 0x303030302E30;  // "0.0000"
        store_word(p, zeros);
        p += 1 - x;
        store_word(p, digits);
        return p + significant;
    }
    // d.ddddde+xxx, the point left out after a single digit
    const std::uint64_t head = (digits & 0xFF) | '.' << 8 | (digits >> 8) << 16;
    store_word(p, head);
    p += significant > 1 ? significant + 1 : 1;
    if constexpr (ShortExponentDigits == 0) {
        return put_any_exponent(p, x, min_exponent_digits);
    } else {
        return put_short_exponent<ShortExponentDigits>(p, x);
    }
}

// Every value, by the general path, into out: zero, infinities, NaNs,
// subnormals, invalid encodings, a rounding too near a tie, a missed scale,
// values outside the quick path's range; the exponent with at least
// min_exponent_digits digits (2 or 3). Out of line, in number_format.cpp:
// one copy for both counts, off the common path.
void format_general(NumberText& out, ExtendedBits bits, int min_exponent_digits);

// The common path, into out: a normal value whose digits the quick rounding
// settles (round_six_digits_quick: from about 9.5e-7 to 8.5e37, so its
// decimal exponent has two digits); false, with nothing written, for every
// other value. It makes no call, so that it needs no stack frame.
template <int MinExponentDigits>
[[gnu::always_inline]] inline bool format_common(NumberText& out, ExtendedBits bits) {
    const SixDigits rounded = round_six_digits_quick(bits);
    if (rounded.digits == 0) [[unlikely]] {
        return false;
    }
    char* p = out.bytes;
    *p = '-';
    p += bits.negative ? 1 : 0;
    p = put_digits<MinExponentDigits>(p, rounded, MinExponentDigits);
    out.size = static_cast<std::size_t>(p - out.bytes);
    return true;
}

// The text of a number and its line feed, into line.
template <int MinExponentDigits>
[[gnu::always_inline]] inline void put_line(NumberText& line, ExtendedBits bits) {
    if (!format_common<MinExponentDigits>(line, bits)) [[unlikely]] {
        format_general(line, bits, MinExponentDigits);
    }
    line.bytes[line.size++] = '\n';
}

// The three lines of one value, each exponent with at least
// MinExponentDigits digits (2 or 3): one copy of the code for each, chosen
// once for the three numbers rather than tested in each.
template <int MinExponentDigits>
[[gnu::always_inline]] inline NumberLines lines(ExtendedBits first, ExtendedBits second,
                                                ExtendedBits third) {
    NumberLines out;
    put_line<MinExponentDigits>(out.line[0], first);
    put_line<MinExponentDigits>(out.line[1], second);
    put_line<MinExponentDigits>(out.line[2], third);
    return out;
}

[[gnu::always_inline]] inline NumberLines lines(ExtendedBits first, ExtendedBits second,
                                                ExtendedBits third, int min_exponent_digits) {
    if (min_exponent_digits >= 3) {
        return lines<3>(first, second, third);
    }
    return lines<2>(first, second, third);
}

}  // namespace number_format_detail

// From outside, any min_exponent_digits below 3 means two digits.
// The fields by reference: three records by value would not all fit in the
// argument registers, and the caller would repack them.
[[gnu::always_inline]] inline NumberLines format_lines(const ExtendedBits& first,
                                                       const ExtendedBits& second,
                                                       const ExtendedBits& third,
                                                       int min_exponent_digits) {
    return number_format_detail::lines(first, second, third, min_exponent_digits);
}

#if FREQRESP_X87_LONG_DOUBLE
// The same for x87 long doubles, read from memory as their fields (a copy
// by value would pass through the x87 unit).
[[gnu::always_inline]] inline NumberLines format_lines(const long double& first,
                                                       const long double& second,
                                                       const long double& third,
                                                       int min_exponent_digits) {
    return number_format_detail::lines(extended_bits(first), extended_bits(second),
                                       extended_bits(third), min_exponent_digits);
}
#endif
