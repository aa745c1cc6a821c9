#include "number_reader.hpp"

// The reader's rare paths, out of line: the buffer's refills, the grammar
// (number_scan.hpp) run on the stream across reads, and the conversion of
// what it took from its canonical form by the exact fallback
// (decimal_conversion). The common path (a number that lies wholly in the
// buffer and is short, by exact_conversion) is inline in number_reader.hpp.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decimal_conversion.hpp"
#include "exact_conversion.hpp"
#include "number_scan.hpp"

namespace {

using number_reader_detail::consume_byte;
using number_reader_detail::is_space;
using number_scan::is_digit;
using number_scan::NumberScan;
using number_scan::scan_number;

// What the byte functions give where no byte is left (not a status: see
// ReadStatus::end_of_input for that).
constexpr int no_byte = -1;

// The buffer's bytes kept behind the last one read: the NUL sentinel and
// the seven after it, so that a word of eight bytes may be loaded from any
// place up to the sentinel.
constexpr std::size_t word_room = 8;

// One read of the source into buffer, repeated when a signal interrupts it;
// at the end of input or an error, marks the buffer so and returns 0 or less.
long read_source(InputBuffer& in, char* buffer, std::size_t size) {
    long got = 0;
    do {
        got = in.source.read(in.source.context, buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        (got == 0 ? in.at_end : in.read_failed) = true;
        in.error = got == 0 ? 0 : errno;
    }
    return got;
}

// Copies what the head still lacks from count bytes just read, which follow
// every byte read before them.
void keep_head(InputBuffer& in, const char* bytes, std::size_t count) {
    const std::size_t room = InputBuffer::head_capacity - in.head_size;
    const std::size_t kept = count < room ? count : room;
    std::memcpy(in.head + in.head_size, bytes, kept);
    in.head_size += kept;
}

// Refills the empty buffer; the next byte, or no_byte. The byte after
// the last one read is always a NUL, a sentinel that ends every scan in the
// buffer: no byte of the grammar is a NUL.
[[gnu::noinline]] int refill(InputBuffer& in) {
    if (in.at_end || in.read_failed) {
        return no_byte;
    }
    const char last = in.end > 0 ? in.bytes[in.end - 1] : in.byte_before;
    const long got = read_source(in, in.bytes, sizeof in.bytes - word_room);
    if (got <= 0) {
        return no_byte;
    }
    in.offset += static_cast<long long>(in.end);
    in.byte_before = last;
    in.pos = 0;
    in.end = static_cast<std::size_t>(got);
    in.bytes[in.end] = '\0';
    if (in.head_size < InputBuffer::head_capacity) [[unlikely]] {
        keep_head(in, in.bytes, in.end);
    }
    return static_cast<unsigned char>(in.bytes[0]);
}

// The next byte without consuming it, or no_byte.
inline int peek_byte(InputBuffer& in) {
    if (in.pos == in.end) [[unlikely]] {
        return refill(in);
    }
    return static_cast<unsigned char>(in.bytes[in.pos]);
}

// ---- The grammar on the bytes of a stream: any length, across reads ----

// The number as taken from the stream, reduced to a bounded canonical form:
// 0.DIGITS x 10^(point + explicit exponent), with the digits beyond the
// kept ones folded into one sticky digit. Halfway points between doubles
// have at most 768 significant digits, so keeping 800 and a sticky 1 rounds
// as the full text.
struct Collected {
    static constexpr int kept_digits = 800;
    bool mantissa_digit = false;   // a digit of the mantissa was seen
    bool dropped_nonzero = false;  // a nonzero digit beyond the kept ones
    int count = 0;                 // significant digits kept
    std::int64_t point = 0;        // the decimal point's place relative to the digits
    char digits[kept_digits + 1];  // room for the sticky digit
};

// A cursor over the stream, refilling the buffer as it needs, that copies
// every byte it takes into the failure text and the digits into the
// canonical form.
struct StreamCursor {
    InputBuffer& in;
    TokenText& text;
    Collected& n;

    int peek() { return peek_byte(in); }
    void take() {
        if (text.size < TokenText::capacity) {
            text.bytes[text.size++] = in.bytes[in.pos];
        } else {
            text.cut = true;
        }
        consume_byte(in);
    }
    void digit_run(bool after_point) {
        for (int ch = peek(); is_digit(ch); ch = peek()) {
            n.mantissa_digit = true;
            if (n.count == 0 && ch == '0') {
                // A leading zero: after the point, it moves the first
                // significant digit one place down.
                n.point -= after_point ? 1 : 0;
            } else {
                if (n.count < Collected::kept_digits) {
                    n.digits[n.count++] = static_cast<char>(ch);
                } else if (ch != '0') {
                    n.dropped_nonzero = true;
                }
                n.point += after_point ? 0 : 1;
            }
            take();
        }
    }
    bool any_digit() const { return n.mantissa_digit; }
};

// Converts the canonical form of a complete number; the status is number or
// out_of_range.
ReadStatus convert_collected(Collected& n, const NumberScan& scan, double& value) {
    value = scan.negative ? -0.0 : 0.0;
    if (n.count == 0) {
        return ReadStatus::number;
    }
    if (n.dropped_nonzero) {
        n.digits[n.count++] = '1';
    }
    static_assert(Collected::kept_digits + 1 <= decimal_digits_capacity);
    const DecimalConversion converted =
        convert_decimal({n.digits, n.count, n.point + scan.exponent});
    if (converted.overflow) {
        return ReadStatus::out_of_range;
    }
    value = scan.negative ? -converted.value : converted.value;
    return ReadStatus::number;
}

// ---- The grammar on the buffer's bytes, a word of digits at a time ----

// ---- The reader ----

}  // namespace

namespace number_reader_detail {

// The number or failure at pos, a byte that is no white space, taken from
// the stream through the canonical form; out of line, so that the common
// path needs no frame for it.
[[gnu::noinline]] void read_streamed(InputBuffer& input, ReadResult& result) {
    result.text.size = 0;
    result.text.cut = false;
    result.before = input.pos > 0 ? input.bytes[input.pos - 1] : input.byte_before;
    Collected collected;
    StreamCursor cursor{input, result.text, collected};
    const NumberScan scan = scan_number(cursor);
    if (input.read_failed) {
        result.status = ReadStatus::read_error;
        return;
    }
    result.status =
        scan.complete ? convert_collected(collected, scan, result.value) : ReadStatus::not_a_number;
    if (result.status == ReadStatus::number) {
        return;
    }
    // A failure: the offending text runs on to the next white space.
    result.value = 0;
    for (int ch = peek_byte(input); ch != no_byte && !is_space(ch); ch = peek_byte(input)) {
        if (result.text.size == TokenText::capacity) {
            result.text.cut = true;
            break;
        }
        cursor.take();
    }
    if (input.read_failed) {
        result.status = ReadStatus::read_error;
    }
}

// Every case where the buffer ends within the white space: skips it across
// reads, then reads as read_number does.
[[gnu::noinline]] void read_after_refill(InputBuffer& input, ReadResult& result) {
    int ch = peek_byte(input);
    while (is_space(ch)) {
        consume_byte(input);
        ch = peek_byte(input);
    }
    start_result(input, result);
    result.text.size = 0;
    result.text.cut = false;
    if (ch == no_byte) {
        result.value = 0;
        result.status = input.read_failed ? ReadStatus::read_error : ReadStatus::end_of_input;
    } else if (!read_in_buffer(input, result.value)) {
        read_streamed(input, result);
    }
}

}  // namespace number_reader_detail
