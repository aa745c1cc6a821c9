#include "number_format.hpp"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "decimal_rounding.hpp"
#include "extended_bits.hpp"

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

// Appends the first size (at most 8) bytes of text, which has 8 bytes to
// read, by one 8-byte copy; the bytes past size land in the room NumberText
// keeps behind the text and are overwritten or ignored.
void put_short(NumberText& out, const char* text, std::size_t size) {
    std::memcpy(out.bytes + out.size, text, 8);
    out.size += size;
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
    if (bits.biased_exponent == 0x7FFF && (bits.significand << 1) != 0) {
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
    char d[16] = {0, 0, 0, 0, 0, 0, '0', '0'};  // six digits, room to read 8 from any
    const unsigned high = rounded.digits / 10000;
    const unsigned low = rounded.digits % 10000;
    put_pair(d, high);
    put_pair(d + 2, low / 100);
    put_pair(d + 4, low % 100);
    // The digits up to the last nonzero one: the highest byte of the
    // little-endian word that is not '0' (the first digit never is).
    std::uint64_t word = 0;
    std::memcpy(&word, d, sizeof word);
    word ^= 0x3030303030303030;
    const auto significant = static_cast<std::size_t>((63 - std::countl_zero(word)) / 8 + 1);

    const int x = rounded.exponent;
    if (x >= 0 && x <= 5) {  // ddd.ddd: x + 1 digits before the point
        const std::size_t whole = static_cast<std::size_t>(x) + 1;
        put_short(out, d, whole);
        if (significant > whole) {
            out.bytes[out.size++] = '.';
            put_short(out, d + whole, significant - whole);
        }
    } else if (x >= -4 && x < 0) {  // 0.000ddd
        put_short(out, "0.000\0\0", static_cast<std::size_t>(1 - x));
        put_short(out, d, significant);
    } else {  // d.ddddde+xxx
        out.bytes[out.size++] = d[0];
        if (significant > 1) {
            out.bytes[out.size++] = '.';
            put_short(out, d + 1, significant - 1);
        }
        if (min_exponent_digits == 0) {
            min_exponent_digits = exponent_digits_from_environment();
        }
        put_exponent(out, x, min_exponent_digits);
    }
    return out;
}

}  // namespace

NumberText format_number(long double value, int min_exponent_digits) {
    return format(extended_bits(value), min_exponent_digits < 3 ? 2 : 3);
}

NumberText format_number(ExtendedBits value, int min_exponent_digits) {
    return format(value, min_exponent_digits < 3 ? 2 : 3);
}

// The setting only matters where an exponent is written, so it is looked up
// there, afresh for every such number.
NumberText format_number(long double value) {
    return format(extended_bits(value), 0);
}

int exponent_digits_from_environment() {
    const char* setting = std::getenv("PRINTF_EXPONENT_DIGITS");
    if (setting != nullptr && setting[0] >= '0' && setting[0] <= '2') {
        return 2;
    }
    return 3;
}
