#include "number_reader.hpp"

#include <bit>
#include <cassert>
#include <cerrno>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decimal_conversion.hpp"
#include "pow10_table.hpp"
#include "wide_multiply.hpp"

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "a word of text is put in order by one byte swap or none");

namespace {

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

// Counts a line end at every CR and at every LF not right after a CR, so
// that CR LF is one line end, also when its two bytes arrive in two reads.
void consume_byte(InputBuffer& in) {
    const char c = in.bytes[in.pos];
    if (c == '\n') {
        const bool after_cr = in.pos > 0 ? in.bytes[in.pos - 1] == '\r' : in.byte_before == '\r';
        in.line += after_cr ? 0 : 1;
    } else if (c == '\r') {
        ++in.line;
    }
    ++in.pos;
}

bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// What a scan of the number grammar yields besides its digits, which the
// cursor that ran it keeps in its own form.
struct NumberScan {
    bool negative = false;
    bool complete = false;      // a mantissa digit, and a digit after any exponent mark
    std::int64_t exponent = 0;  // the explicit exponent, saturated (see exponent_cap)
};

// An exponent's digits stop counting once its magnitude reaches this: so
// far outside the range of double that no count of mantissa digits a
// process can read brings the value back, and small enough that the
// decimal exponent of any such number fits in 64 bits.
constexpr std::int64_t exponent_cap = 1'000'000'000'000;

// The number grammar, the one place it is recognised: an optional sign,
// digits with at most one point among them, then (only after a mantissa
// digit) an exponent mark with an optional sign and digits. Takes the bytes
// that fit, through the cursor, and stops at the first that does not; the
// cursor takes the digit runs in its own way. Its peek returns a byte, or
// a value that is no byte of the grammar where its bytes end.
template <class Cursor>
[[gnu::always_inline]] inline NumberScan scan_number(Cursor& c) {
    NumberScan scan;
    int ch = c.peek();
    if (ch == '+' || ch == '-') {
        scan.negative = ch == '-';
        c.take();
    }
    c.digit_run(false);
    if (c.peek() == '.') {
        c.take();
        c.digit_run(true);
    }
    if (!c.any_digit()) {
        return scan;
    }
    ch = c.peek();
    if (ch == 'e' || ch == 'E') {
        c.take();
        ch = c.peek();
        const bool exponent_negative = ch == '-';
        if (ch == '+' || ch == '-') {
            c.take();
            ch = c.peek();
        }
        if (!is_digit(ch)) {
            return scan;
        }
        std::int64_t exponent = 0;
        for (; is_digit(ch); ch = c.peek()) {
            if (exponent < exponent_cap) {
                exponent = exponent * 10 + (ch - '0');
            }
            c.take();
        }
        scan.exponent = exponent_negative ? -exponent : exponent;
    }
    scan.complete = true;
    return scan;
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

// The eight bytes of text at p as one word, the first byte lowest on either
// byte order (there, one byte swap).
std::uint64_t load_word(const char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// Up to eight ASCII digits held in a word, the first in the lowest byte,
// each byte already reduced to its value 0..9: their number, by three
// multiplications that combine pairs, then quadruples, then the halves.
std::uint32_t eight_digit_value(std::uint64_t digits) {
    digits = digits * 10 + (digits >> 8);  // pairs in bytes 0, 2, 4, 6
    constexpr std::uint64_t pair_mask = 0x000000FF000000FF;
    constexpr std::uint64_t pairs_high = 100 + (std::uint64_t{1000000} << 32);
    constexpr std::uint64_t pairs_low = 1 + (std::uint64_t{10000} << 32);
    return static_cast<std::uint32_t>(
        ((digits & pair_mask) * pairs_high + ((digits >> 16) & pair_mask) * pairs_low) >> 32);
}

constexpr std::uint64_t powers_of_ten_64[] = {1,      10,      100,      1000,     10000,
                                              100000, 1000000, 10000000, 100000000};

// The first non-digit byte of a word of text already xored with '0' (t), as
// the lowest top bit set: a byte is a digit when t is below 10, and t + 0x76
// sets the top bit of a byte for t from 10 to 0x89, while t's own top bit
// catches the rest. Below the first non-digit byte every byte is at most 9,
// so no carry reaches it; the bytes above it may be marked wrongly, so only
// the lowest mark, or its absence, counts.
std::uint64_t non_digit_bytes(std::uint64_t t) {
    return ((t + 0x7676767676767676) | t) & 0x8080808080808080;
}

// The run of digits from p on, appended to mantissa (modulo 2^64); returns
// the end of the run. A word at a time, each word's run (0..8 digits) from
// one test of its eight bytes, moved to the word's top so that the bytes
// below it are zero: leading zeros to eight_digit_value. The run ends at the
// NUL behind the buffer's last byte at the latest, so every word loaded
// starts at or before it and lies within the buffer's word_room.
[[gnu::always_inline]] inline const char* scan_digits(const char* p, std::uint64_t& mantissa) {
    for (;;) {
        const std::uint64_t t = load_word(p) ^ 0x3030303030303030;
        const int run = std::countr_zero(non_digit_bytes(t)) / 8;
        const std::uint64_t digits = run == 0 ? 0 : t << (64 - 8 * run);
        mantissa = mantissa * powers_of_ten_64[run] + eight_digit_value(digits);
        p += run;
        if (run < 8) [[likely]] {
            return p;
        }
    }
}

// A cursor over the buffer's bytes from pos on, taking nothing from the
// buffer itself: a scan that reaches the NUL behind the last byte read
// stops there, as the number may go on in the next read.
struct BufferCursor {
    const char* p;
    const char* digits_begin = nullptr;  // the first digit or point
    std::uint64_t mantissa = 0;          // the number of all the digits, modulo 2^64
    std::int64_t digits = 0;             // their count, leading zeros included
    std::int64_t fraction = 0;           // the digits after the point

    int peek() const { return static_cast<unsigned char>(*p); }
    void take() { ++p; }
    void digit_run(bool after_point) {
        const char* const run_end = scan_digits(p, mantissa);
        if (after_point) {
            fraction = run_end - p;
        } else {
            digits_begin = p;
        }
        digits += run_end - p;
        p = run_end;
    }
    bool any_digit() const { return digits != 0; }
};

// Exact powers of ten in double: 10^0 .. 10^22.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// mantissa * 10^power correctly rounded to a normal double, for a nonzero
// mantissa, or false where this cannot decide (a result outside the normal
// range, or one within 3 * 2^-10 of its last place of a rounding tie).
//
// One 64x64-bit product P of the normalised mantissa m < 2^64 with the
// mantissa of 10^power from pow10_table (within max_error_units = 3 units in
// its last place of the exact power) is within m * 3 < 3 * 2^64 units of P's
// last bit of the exact product, that is within 3 units of P's high word.
// The double keeps the high word's top 53 bits; the 10 or 11 below them
// (rest) decide its rounding. The exact product lies on the same side of
// the halfway point as P unless P's high word, read to its fraction, lies
// within 3 of it: with rest from half - 3 to half + 2, the exact path
// decides; every other rest rounds as the exact product does.
[[gnu::always_inline]] inline bool convert_by_product(std::uint64_t mantissa, std::int64_t power,
                                                      bool negative, double& value) {
    if (power < -350 || power > 310) {
        return false;  // far outside the range of double
    }
    const int q = static_cast<int>(power);
    const int leading_zeros = std::countl_zero(mantissa);
    const Product128 p = multiply_64x64(mantissa << leading_zeros, pow10_table::mantissa(q));
    // p is in [2^126, 2^128); the double keeps its top 53 bits.
    const int top = static_cast<int>(p.high >> 63);  // 1: p >= 2^127
    const int dropped = 10 + top;                    // bits of the high word below the 53
    const std::uint64_t rest = p.high & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    constexpr std::uint64_t error = pow10_table::max_error_units;
    if (rest - (half - error) < 2 * error) {
        return false;  // too near a tie to tell
    }
    std::uint64_t significand = (p.high >> dropped) + (rest > half ? 1 : 0);
    // floor(log2(value)) before rounding: the product's top bit, scaled.
    int binary_exponent = 126 + top + pow10_table::floor_log2_pow10(q) - 63 - leading_zeros;
    if (significand == std::uint64_t{1} << 53) {  // rounded up to the next power of two
        significand >>= 1;
        ++binary_exponent;
    }
    if (binary_exponent < -1022 || binary_exponent > 1023) {
        return false;  // subnormal, zero or overflow: the exact path decides
    }
    const std::uint64_t bits = (negative ? std::uint64_t{1} << 63 : 0) |
                               static_cast<std::uint64_t>(binary_exponent + 1023) << 52 |
                               (significand & ((std::uint64_t{1} << 52) - 1));
    value = std::bit_cast<double>(bits);
    return true;
}

// The number at pos, when it lies wholly in the buffer and has at most 19
// significant digits, converted by the first of these that decides: one
// correctly rounded multiplication or division of two exact doubles (a
// mantissa of at most 2^53 with a power of ten up to 10^22; the program's
// usual input is of this kind), a zero, or convert_by_product. Consumes
// nothing and returns false wherever the exact path must decide.
[[gnu::always_inline]] inline bool read_in_buffer(InputBuffer& in, double& value) {
    BufferCursor c{in.bytes + in.pos};
    const NumberScan scan = scan_number(c);
    if (!scan.complete || c.p == in.bytes + in.end) {
        return false;  // not a number, or one that may go on in the next read
    }
    std::int64_t digits = c.digits;
    if (digits > 19) {  // leading zeros carry no value: only the digits after them count
        for (const char* z = c.digits_begin; z != c.p && (*z == '0' || *z == '.'); ++z) {
            digits -= *z == '0' ? 1 : 0;
        }
        if (digits > 19) {
            return false;
        }
    }
    const std::int64_t power = scan.exponent - c.fraction;
#if FLT_EVAL_METHOD == 0
    if (c.mantissa <= (std::uint64_t{1} << 53) && power >= -22 && power <= 22) [[likely]] {
        const double m = static_cast<double>(c.mantissa);
        const double magnitude =
            power < 0 ? m / exact_powers_of_ten[-power] : m * exact_powers_of_ten[power];
        value = scan.negative ? -magnitude : magnitude;
        in.pos = static_cast<std::size_t>(c.p - in.bytes);
        return true;
    }
#endif
    if (c.mantissa == 0) {
        value = scan.negative ? -0.0 : 0.0;
    } else if (!convert_by_product(c.mantissa, power, scan.negative, value)) {
        return false;
    }
    in.pos = static_cast<std::size_t>(c.p - in.bytes);
    return true;
}

// ---- The reader ----

// The result's place: the line and offset of the byte at pos.
void start_result(const InputBuffer& in, ReadResult& result) {
    result.line = in.line;
    result.offset = in.offset + static_cast<long long>(in.pos);
    result.text.size = 0;
    result.text.cut = false;
    result.status = ReadStatus::number;
}

// The number or failure at pos, a byte that is no white space, taken from
// the stream through the canonical form; out of line, so that the common
// path needs no frame for it.
[[gnu::noinline]] void read_streamed(InputBuffer& input, ReadResult& result) {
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
    if (ch == no_byte) {
        result.value = 0;
        result.status = input.read_failed ? ReadStatus::read_error : ReadStatus::end_of_input;
    } else if (!read_in_buffer(input, result.value)) {
        read_streamed(input, result);
    }
}

}  // namespace

ReadResult read_number(InputBuffer& in) {
    ReadResult result;
    // The usual separator first, in fewer steps than the loop: one LF after
    // a number. pos follows a number or a failed text, whose last byte is
    // no white space, or a refill, at 0: a skip of white space always runs
    // on to a byte that is none or to the buffer's end, so an LF at pos > 0
    // is never the second byte of a CR LF.
    if (in.pos > 0 && in.pos < in.end && in.bytes[in.pos] == '\n') [[likely]] {
        assert(in.bytes[in.pos - 1] != '\r');
        ++in.pos;
        ++in.line;
    }
    while (in.pos < in.end && is_space(static_cast<unsigned char>(in.bytes[in.pos]))) {
        consume_byte(in);
    }
    if (in.pos == in.end) [[unlikely]] {
        read_after_refill(in, result);
        return result;
    }
    start_result(in, result);
    if (!read_in_buffer(in, result.value)) [[unlikely]] {
        read_streamed(in, result);
    }
    return result;
}

void read_head(InputBuffer& in) {
    // While the head is short, fewer than head_capacity bytes have been read
    // in all, so the buffer holds fewer: the next read fits behind them.
    while (in.head_size < InputBuffer::head_capacity && !in.at_end && !in.read_failed) {
        assert(static_cast<std::size_t>(in.offset) + in.end == in.head_size);
        const long got = read_source(in, in.bytes + in.end, sizeof in.bytes - word_room - in.end);
        if (got <= 0) {
            return;
        }
        keep_head(in, in.bytes + in.end, static_cast<std::size_t>(got));
        in.end += static_cast<std::size_t>(got);
        in.bytes[in.end] = '\0';
    }
}
