#include "number_format.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "decimal_rounding.hpp"

namespace {

// Appends text to out at its end.
void append(NumberText& out, std::string_view text) {
    for (const char c : text) {
        out.bytes[out.size++] = c;
    }
}

// Writes digits[0..count) with a point after `whole` of them, dropping
// trailing zeros of the fraction and a point with nothing after it.
void append_digits(NumberText& out, const char* digits, int count, int whole) {
    int last = count;
    while (last > whole && digits[last - 1] == '0') {
        --last;
    }
    for (int i = 0; i < last; ++i) {
        if (i == whole) {
            out.bytes[out.size++] = '.';
        }
        out.bytes[out.size++] = digits[i];
    }
}

void append_exponent(NumberText& out, int exponent, int min_digits) {
    out.bytes[out.size++] = 'e';
    out.bytes[out.size++] = exponent < 0 ? '-' : '+';
    unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    char reversed[8];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count < min_digits) {
        reversed[count++] = '0';
    }
    while (count > 0) {
        out.bytes[out.size++] = reversed[--count];
    }
}

}  // namespace

NumberText format_number(long double value, int min_exponent_digits) {
    NumberText out{};
    if (std::isnan(value)) {
        append(out, "nan");
        return out;
    }
    if (std::signbit(value)) {
        out.bytes[out.size++] = '-';
        value = -value;
    }
    if (std::isinf(value)) {
        append(out, "inf");
        return out;
    }
    if (value == 0) {
        append(out, "0");
        return out;
    }

    // Plain notation for a decimal exponent x in -4..5 (with the zeros of
    // 0.000ddd in front of the digits), else one digit before the point.
    const SixDigits rounded = round_six_digits(value);
    const int x = rounded.exponent;
    const int leading_zeros = x < 0 && x >= -4 ? -x : 0;
    char digits[10] = {'0', '0', '0', '0'};
    std::uint32_t rest = rounded.digits;
    for (int i = leading_zeros + 5; i >= leading_zeros; --i) {
        digits[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    const int count = leading_zeros + 6;
    if (x >= -4 && x <= 5) {
        append_digits(out, digits, count, leading_zeros > 0 ? 1 : x + 1);
    } else {
        append_digits(out, digits, count, 1);
        append_exponent(out, x, min_exponent_digits);
    }
    return out;
}

NumberText format_number(long double value) {
    return format_number(value, exponent_digits_from_environment());
}

int exponent_digits_from_environment() {
    const char* setting = std::getenv("PRINTF_EXPONENT_DIGITS");
    if (setting != nullptr && setting[0] >= '0' && setting[0] <= '2') {
        return 2;
    }
    return 3;
}
