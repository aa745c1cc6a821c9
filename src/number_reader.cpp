#include "number_reader.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>

namespace {

constexpr int end_of_input = -1;

// The next byte without consuming it, or end_of_input.
int peek_byte(InputBuffer& in) {
    if (in.pos == in.end) {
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
    }
    return static_cast<unsigned char>(in.bytes[in.pos]);
}

void consume_byte(InputBuffer& in) {
    if (in.bytes[in.pos++] == '\n') {
        ++in.line;
    }
}

bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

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
    int size = 0;
    text[size++] = '0';
    text[size++] = '.';
    for (int i = 0; i < n.count; ++i) {
        text[size++] = n.digits[i];
    }
    if (n.dropped_nonzero) {
        text[size++] = '1';
    }
    size += std::snprintf(text + size, sizeof text - static_cast<std::size_t>(size), "e%lld",
                          static_cast<long long>(exponent));

    double value = 0;
    const std::from_chars_result r = std::from_chars(text, text + size, value);
    if (r.ec == std::errc::result_out_of_range) {
        if (exponent > 0) {
            result.status = ReadStatus::out_of_range;
            return result;
        }
        value = 0;  // underflow: the value next to zero is zero
    }
    result.value = n.negative ? -value : value;
    return result;
}

}  // namespace

ReadResult read_number(InputBuffer& input) {
    int ch = peek_byte(input);
    while (is_space(ch)) {
        consume_byte(input);
        ch = peek_byte(input);
    }
    ReadResult result{};
    result.line = input.line;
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
