#include "number_reader.hpp"

#include "decimal_conversion.hpp"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstddef>

namespace {

constexpr int end_of_input = -1;

// Refills the empty buffer; the next byte, or end_of_input.
[[gnu::noinline]] int refill(InputBuffer& in) {
    if (in.at_end || in.read_failed) {
        return end_of_input;
    }
    long got = 0;
    do {
        got = in.source.read(in.source.context, in.bytes, sizeof in.bytes);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        (got == 0 ? in.at_end : in.read_failed) = true;
        in.error = got == 0 ? 0 : errno;
        return end_of_input;
    }
    in.pos = 0;
    in.end = static_cast<std::size_t>(got);
    return static_cast<unsigned char>(in.bytes[0]);
}

// The next byte without consuming it, or end_of_input.
inline int peek_byte(InputBuffer& in) {
    if (in.pos == in.end) [[unlikely]] {
        return refill(in);
    }
    return static_cast<unsigned char>(in.bytes[in.pos]);
}

void consume_byte(InputBuffer& in) {
    if (in.bytes[in.pos++] == '\n') {
        ++in.line;
    }
}

bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// The number as collected, reduced to a bounded canonical form:
// (-)0.DIGITS x 10^exponent, with the digits beyond the kept ones folded into
// one sticky digit. Halfway points between doubles have at most 767
// significant digits, so keeping 800 and a sticky 1 rounds as the full text.
struct Collected {
    static constexpr int kept_digits = 800;
    bool negative = false;
    bool mantissa_digit = false;  // a digit of the mantissa was seen
    bool exponent_mark = false;
    bool exponent_digit = false;
    bool exponent_negative = false;
    bool dropped_nonzero = false;  // a nonzero digit beyond the kept ones
    int count = 0;                 // significant digits kept
    std::int64_t point = 0;        // the decimal point's place relative to the digits
    std::int64_t exponent = 0;     // the explicit exponent, saturated
    char digits[kept_digits];
};

struct Consumer {
    InputBuffer& in;
    TokenText& text;

    int peek() { return peek_byte(in); }
    void take() {
        if (text.size < TokenText::capacity) {
            text.bytes[text.size++] = in.bytes[in.pos];
        }
        consume_byte(in);
    }
};

void collect(Consumer& c, Collected& n) {
    int ch = c.peek();
    if (ch == '+' || ch == '-') {
        n.negative = ch == '-';
        c.take();
        ch = c.peek();
    }
    bool point_seen = false;
    for (;; ch = c.peek()) {
        if (is_digit(ch)) {
            n.mantissa_digit = true;
            if (n.count == 0 && ch == '0') {
                if (point_seen) {
                    --n.point;  // a zero between the point and the first significant digit
                }
            } else {
                if (n.count < Collected::kept_digits) {
                    n.digits[n.count++] = static_cast<char>(ch);
                } else if (ch != '0') {
                    n.dropped_nonzero = true;
                }
                if (!point_seen) {
                    ++n.point;
                }
            }
        } else if (ch == '.' && !point_seen) {
            point_seen = true;
        } else if ((ch == 'e' || ch == 'E') && n.mantissa_digit) {
            n.exponent_mark = true;
            c.take();
            break;
        } else {
            return;
        }
        c.take();
    }
    ch = c.peek();
    if (ch == '+' || ch == '-') {
        n.exponent_negative = ch == '-';
        c.take();
        ch = c.peek();
    }
    constexpr std::int64_t exponent_cap = 1'000'000'000'000;
    for (; is_digit(ch); ch = c.peek()) {
        n.exponent_digit = true;
        if (n.exponent < exponent_cap) {
            n.exponent = n.exponent * 10 + (ch - '0');
        }
        c.take();
    }
}

// Converts the canonical form; the status is number or out_of_range.
ReadResult convert(const Collected& n) {
    ReadResult result{};
    result.status = ReadStatus::number;
    if (n.count == 0) {
        result.value = n.negative ? -0.0 : 0.0;
        return result;
    }
    // Far outside the range of double, the exponent only needs to stay far.
    constexpr std::int64_t exponent_limit = 100000;
    std::int64_t exponent = n.point + (n.exponent_negative ? -n.exponent : n.exponent);
    exponent = exponent > exponent_limit ? exponent_limit : exponent;
    exponent = exponent < -exponent_limit ? -exponent_limit : exponent;

    char text[Collected::kept_digits + 16];
    static_assert(sizeof text <= decimal_text_capacity);
    int size = 0;
    text[size++] = '0';
    text[size++] = '.';
    for (int i = 0; i < n.count; ++i) {
        text[size++] = n.digits[i];
    }
    if (n.dropped_nonzero) {
        text[size++] = '1';
    }
    text[size++] = 'e';
    const std::to_chars_result written = std::to_chars(text + size, text + sizeof text, exponent);
    size = static_cast<int>(written.ptr - text);

    const DecimalConversion converted = convert_decimal(text, text + size);
    if (converted.overflow) {
        result.status = ReadStatus::out_of_range;
        return result;
    }
    result.value = n.negative ? -converted.value : converted.value;
    return result;
}

// Exact powers of ten in double: 10^0 .. 10^22.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common case, decided without copying: a short, complete number that
// ends inside the buffer, converted straight from the buffer. Consumes
// nothing and returns false wherever the general path must decide.
//
// A mantissa of at most 2^53 with at most 22 decimal places or a small
// exponent converts with one correctly rounded double multiplication or
// division of two exact values; anything else goes to from_chars.
bool read_in_buffer(InputBuffer& in, double& value) {
    // A longer number goes to the general path; the scan stops one byte past
    // this length, so a long token is not read twice over the whole buffer.
    constexpr std::ptrdiff_t longest = 64;
    const char* const begin = in.bytes + in.pos;
    const bool whole_buffer = static_cast<std::ptrdiff_t>(in.end - in.pos) <= longest;
    const char* const end = whole_buffer ? in.bytes + in.end : begin + longest + 1;
    const char* p = begin;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    // Digits, then at most one point and more digits; at most 19 digits fit
    // the mantissa (leading zeros included, which keeps the count simple).
    std::uint64_t mantissa = 0;
    const char* const digits_begin = p;
    for (; p != end && is_digit(*p); ++p) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    std::ptrdiff_t digits = p - digits_begin;
    std::ptrdiff_t scale = 0;  // digits after the point
    if (p != end && *p == '.') {
        const char* const fraction_begin = ++p;
        for (; p != end && is_digit(*p); ++p) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        }
        scale = p - fraction_begin;
        digits += scale;
    }
    if (digits == 0) {
        return false;
    }
    int exponent = 0;
    bool exponent_small = true;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool exponent_negative = p != end && *p == '-';
        if (p != end && (*p == '+' || *p == '-')) {
            ++p;
        }
        const char* const exponent_digits = p;
        for (; p != end && is_digit(*p); ++p) {
            if (exponent < 10000) {
                exponent = exponent * 10 + (*p - '0');
            } else {
                exponent_small = false;
            }
        }
        if (p == exponent_digits) {
            return false;
        }
        exponent = exponent_negative ? -exponent : exponent;
    }
    if (p == end && !(whole_buffer && in.at_end)) {
        return false;  // the number may go on past the buffer, or is long
    }
#if FLT_EVAL_METHOD == 0
    const std::ptrdiff_t power = exponent - scale;
    if (exponent_small && digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && power >= -22 &&
        power <= 22) {
        const double m = static_cast<double>(mantissa);
        const double magnitude =
            power < 0 ? m / exact_powers_of_ten[-power] : m * exact_powers_of_ten[power];
        value = negative ? -magnitude : magnitude;
        in.pos += static_cast<std::size_t>(p - begin);
        return true;
    }
#else
    // Wider evaluation (the x87 unit on 32-bit x86) would round twice here.
    static_cast<void>(negative);
    static_cast<void>(exponent_small);
#endif
    const char* const first = *begin == '+' ? begin + 1 : begin;
    const DecimalConversion r = convert_decimal(first, p);
    if (r.overflow || r.ptr != p) {
        return false;  // the general path decides
    }
    value = r.value;
    in.pos += static_cast<std::size_t>(p - begin);
    return true;
}

}  // namespace

ReadResult read_number(InputBuffer& input) {
    int ch = peek_byte(input);
    while (is_space(ch)) {
        consume_byte(input);
        ch = peek_byte(input);
    }
    ReadResult result;
    result.line = input.line;
    result.text.size = 0;
    if (ch != end_of_input && read_in_buffer(input, result.value)) {
        result.status = ReadStatus::number;
        return result;
    }
    result.value = 0;
    if (ch == end_of_input) {
        result.status = input.read_failed ? ReadStatus::read_error : ReadStatus::end_of_input;
        return result;
    }

    Consumer consumer{input, result.text};
    Collected collected;
    collect(consumer, collected);
    if (input.read_failed) {
        result.status = ReadStatus::read_error;
        return result;
    }
    const bool complete =
        collected.mantissa_digit && (!collected.exponent_mark || collected.exponent_digit);
    if (complete) {
        const ReadResult converted = convert(collected);
        result.status = converted.status;
        result.value = converted.value;
        if (result.status == ReadStatus::number) {
            return result;
        }
    } else {
        result.status = ReadStatus::not_a_number;
    }
    // A failure: the offending text runs on to the next white space.
    for (ch = peek_byte(input); ch != end_of_input && !is_space(ch); ch = peek_byte(input)) {
        if (result.text.size == TokenText::capacity) {
            break;
        }
        consumer.take();
    }
    if (input.read_failed) {
        result.status = ReadStatus::read_error;
    }
    return result;
}
