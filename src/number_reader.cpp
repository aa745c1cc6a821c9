#include "number_reader.hpp"

#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstddef>
#include <cstring>

#include "decimal_conversion.hpp"
#include "pow10_table.hpp"
#include "wide_multiply.hpp"

static_assert(std::endian::native == std::endian::little,
              "digits are scanned in words, the first byte lowest");

namespace {

constexpr int end_of_input = -1;

// The buffer's bytes kept behind the last one read: the NUL sentinel and
// the fifteen after it, so that two words of eight bytes may be loaded from
// any place up to the sentinel (see read_short).
constexpr std::size_t word_room = 16;

// Refills the empty buffer; the next byte, or end_of_input. The byte after
// the last one read is always a NUL, a sentinel that ends every scan of
// digits, so the scans in read_in_buffer need no bound of their own.
[[gnu::noinline]] int refill(InputBuffer& in) {
    if (in.at_end || in.read_failed) {
        return end_of_input;
    }
    const bool cr_last = in.end > 0 && in.bytes[in.end - 1] == '\r';
    long got = 0;
    do {
        got = in.source.read(in.source.context, in.bytes, sizeof in.bytes - word_room);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        (got == 0 ? in.at_end : in.read_failed) = true;
        in.error = got == 0 ? 0 : errno;
        return end_of_input;
    }
    in.offset += static_cast<long long>(in.end);
    in.cr_before = cr_last;
    in.pos = 0;
    in.end = static_cast<std::size_t>(got);
    in.bytes[in.end] = '\0';
    return static_cast<unsigned char>(in.bytes[0]);
}

// The next byte without consuming it, or end_of_input.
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
        const bool after_cr = in.pos > 0 ? in.bytes[in.pos - 1] == '\r' : in.cr_before;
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

// The number as collected, reduced to a bounded canonical form:
// (-)0.DIGITS x 10^exponent, with the digits beyond the kept ones folded into
// one sticky digit. Halfway points between doubles have at most 768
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
        } else {
            text.cut = true;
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

// mantissa * 10^power correctly rounded to a normal double, for a nonzero
// mantissa, or false where this cannot decide (a result outside the normal
// range, or one within 2^-10 of its last place of a rounding tie).
//
// One 64x64-bit product with 10^power from the formatter's table (a 64-bit
// mantissa rounded to nearest) gives the value to within half the
// normalised mantissa, under 2^63 units of the product's last bit, while a
// double's last place there is 2^74 or 2^75 units: the 53 leading bits and
// the side of one half beyond them are settled unless the 10 or 11 bits
// below them lie next to one half.
[[gnu::always_inline]] inline bool convert_short(std::uint64_t mantissa, std::ptrdiff_t power,
                                                 bool negative, double& value) {
    if (power < -350 || power > 310) {
        return false;  // far outside the range of double
    }
    const int q = static_cast<int>(power);
    const int leading_zeros = std::countl_zero(mantissa);
    const Product128 p = multiply_64x64(mantissa << leading_zeros,
                                        pow10_table::mantissas[q - pow10_table::min_power]);
    // p is in [2^126, 2^128); the double keeps its top 53 bits.
    const int top = static_cast<int>(p.high >> 63);  // 1: p >= 2^127
    const int dropped = 10 + top;                    // bits of the high word below the 53
    const std::uint64_t rest = p.high & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    if (rest == half || rest == half - 1) {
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
        return false;  // subnormal, zero or overflow: the general path decides
    }
    const std::uint64_t bits = (negative ? std::uint64_t{1} << 63 : 0) |
                               static_cast<std::uint64_t>(binary_exponent + 1023) << 52 |
                               (significand & ((std::uint64_t{1} << 52) - 1));
    value = std::bit_cast<double>(bits);
    return true;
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

// The lowest run (0..8) digits of the word t (xored with '0') moved to its
// top, the bytes below them zero: leading zeros to eight_digit_value.
std::uint64_t digits_to_top(std::uint64_t t, int run) {
    return run == 0 ? 0 : t << (64 - 8 * run);
}

// The eight bytes of text at p as one word, the first lowest.
std::uint64_t load_word(const char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The eight bytes of text at p as one word, the first lowest, xored with
// '0': a digit byte holds its value.
std::uint64_t load_digit_word(const char* p) {
    return load_word(p) ^ 0x3030303030303030;
}

// The next word's digits at p, up to eight, appended to mantissa (modulo
// 2^64), for at least eight bytes before the buffer's end; returns the end
// of them. The run's length comes from one test of all eight bytes.
[[gnu::always_inline]] inline const char* scan_word(const char* p, std::uint64_t& mantissa) {
    const std::uint64_t t = load_digit_word(p);
    const int run = std::countr_zero(non_digit_bytes(t)) / 8;  // 0..8 digits
    mantissa = mantissa * powers_of_ten_64[run] + eight_digit_value(digits_to_top(t, run));
    return p + run;
}

// The run of digits from p on, appended to mantissa (modulo 2^64); returns
// the end of the run. A word at a time while eight bytes are left before
// end, the last bytes one by one, up to the NUL behind the buffer. A run
// rarely fills a word: the common case is one word and no loop. The word
// path costs about as many instructions as the byte loop on the program's
// usual numbers, but takes no branch on each digit: in the whole process
// (three writes per value cooling the predictors) it saved 6-8 ns per
// value, measured side by side.
[[gnu::always_inline]] inline const char* scan_digits(const char* p, const char* end,
                                                      std::uint64_t& mantissa) {
    if (end - p >= 8) [[likely]] {
        const char* const next = scan_word(p, mantissa);
        if (next - p < 8) [[likely]] {
            return next;
        }
        p = next;
        while (end - p >= 8) {
            const char* const after = scan_word(p, mantissa);
            if (after - p < 8) {
                return after;
            }
            p = after;
        }
    }
    for (; is_digit(*p); ++p) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    return p;
}

// The digits of a number as scanned from the buffer.
struct ScannedDigits {
    const char* begin;         // the number's first byte, its sign if it has one
    const char* digits_begin;  // the first digit or point
    const char* end;           // the first byte after the digits and the point
    std::uint64_t mantissa;    // the number of all the digits, modulo 2^64
    std::ptrdiff_t digits;     // their count, leading zeros included
    std::ptrdiff_t scale;      // the digits after the point
    bool negative;
};

// The rest of a number whose digits are scanned: an optional exponent, then
// the conversion. A mantissa of at most 2^53 with a power of ten up to 10^22
// converts by one correctly rounded double multiplication or division of two
// exact values; else one of at most 19 significant digits by one 64-bit
// product with a power of ten (convert_short); anything else, up to 64
// bytes, by convert_decimal. Consumes nothing and returns false wherever the
// general path must decide.
[[gnu::always_inline]] inline bool finish_in_buffer(InputBuffer& in, ScannedDigits scanned,
                                                    double& value) {
    const char* const begin = scanned.begin;
    const char* const end = in.bytes + in.end;
    const char* p = scanned.end;
    const std::uint64_t mantissa = scanned.mantissa;
    std::ptrdiff_t digits = scanned.digits;
    const bool negative = scanned.negative;
    if (digits == 0) {
        return false;
    }
    if (digits > 19) {  // leading zeros carry no value: only the digits after them count
        for (const char* z = scanned.digits_begin; z != p && (*z == '0' || *z == '.'); ++z) {
            digits -= *z == '0' ? 1 : 0;
        }
    }
    // The exponent's digits stop counting at 10000, far beyond any double,
    // and the token lies within the buffer, so the power below stays small.
    int exponent = 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        const bool exponent_negative = *p == '-';
        if (*p == '+' || *p == '-') {
            ++p;
        }
        const char* const exponent_digits = p;
        for (; is_digit(*p); ++p) {
            if (exponent < 10000) {
                exponent = exponent * 10 + (*p - '0');
            }
        }
        if (p == exponent_digits) {
            return false;
        }
        exponent = exponent_negative ? -exponent : exponent;
    }
    // A number reaching the end of the buffer may go on in the next read.
    if (p == end) {
        return false;
    }
    const std::ptrdiff_t power = exponent - scanned.scale;
#if FLT_EVAL_METHOD == 0
    // A mantissa of at most 2^53 with a power of ten up to 10^22: one
    // correctly rounded operation on two exact doubles. Tried first: the
    // program's usual input (a few digits, a few decimals) is of this kind,
    // and it takes fewer instructions than the product below.
    if (digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && power >= -22 && power <= 22) {
        const double m = static_cast<double>(mantissa);
        const double magnitude =
            power < 0 ? m / exact_powers_of_ten[-power] : m * exact_powers_of_ten[power];
        value = negative ? -magnitude : magnitude;
        in.pos += static_cast<std::size_t>(p - begin);
        return true;
    }
#endif
    if (digits <= 19 && mantissa != 0 && convert_short(mantissa, power, negative, value)) {
        in.pos += static_cast<std::size_t>(p - begin);
        return true;
    }
    // A longer text goes to the general path, which bounds it first.
    constexpr std::ptrdiff_t longest = 64;
    if (p - begin > longest) {
        return false;
    }
    const char* const first = *begin == '+' ? begin + 1 : begin;
    const DecimalConversion r = convert_decimal(first, p);
    if (r.overflow || r.ptr != p) {
        return false;  // the general path decides
    }
    value = r.value;
    in.pos += static_cast<std::size_t>(p - begin);
    return true;
}

#if FLT_EVAL_METHOD == 0
// The bytes of a word of text below '!' (white space, a control byte or
// the NUL sentinel), as the lowest top bit set: a byte below 0x21 borrows
// into its top bit, which ~word keeps only for bytes below 0x80. A borrow
// moves only marks above the first, so only the lowest mark, or its
// absence, counts.
std::uint64_t stop_bytes(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    return (word - 0x21 * ones) & ~word & 0x80 * ones;
}

// The first byte below '!' among the sixteen from p, or p + 16 if there is
// none: where a number of the usual text ends, found from the two words at
// p alone.
const char* first_stop(const char* p) {
    const std::uint64_t low_stops = stop_bytes(load_word(p));
    const std::uint64_t high_stops = stop_bytes(load_word(p + 8));
    return p + (low_stops != 0 ? std::countr_zero(low_stops) / 8
                               : 8 + std::countr_zero(high_stops) / 8);
}

// The number of the whole run (0..7 digits) of whole_digits followed by the
// fraction run (0..8 digits) of fraction_digits, both words of text xored
// with '0': where the short path hands a longer number on.
std::uint64_t two_word_mantissa(std::uint64_t whole_digits, int whole,
                                std::uint64_t fraction_digits, int fraction) {
    return std::uint64_t{eight_digit_value(digits_to_top(whole_digits, whole))} *
               powers_of_ten_64[fraction] +
           eight_digit_value(digits_to_top(fraction_digits, fraction));
}

// The usual number, taken before anything else: at most eight digits in
// all with at most one point among them, no sign, no exponent, ending at
// white space inside the buffer. One word of digits on each side of the
// point (loaded whole: the buffer keeps word_room bytes behind its last
// one), one eight_digit_value for all the digits, and one correctly rounded
// division of two exact doubles. A number with fewer than eight digits
// before the point but more in all, or with an exponent, goes on from the
// two words to finish_in_buffer, without a second scan. Consumes nothing
// and returns false where the number does not start so or the general path
// must decide.
//
// Each number's place is the end of the one before, so the time per number
// is at least the chain of steps from one place to the next. Here that
// chain is one load and first_stop: no sign test before the words are
// loaded (a signed number goes to read_in_buffer), and the place is taken
// from first_stop, not from the scan of the digits and the point, which
// finds the same place but about twenty cycles later. The short numbers
// of the usual input took about a quarter less time so.
[[gnu::always_inline]] inline bool read_short(InputBuffer& in, double& value) {
    const char* const begin = in.bytes + in.pos;
    const char* const end = in.bytes + in.end;
    const char* stop = first_stop(begin);
    const std::uint64_t whole_digits = load_digit_word(begin);
    const std::uint64_t whole_ends = non_digit_bytes(whole_digits);
    if (whole_ends == 0) {
        return false;  // eight digits or more before the point
    }
    const int whole = std::countr_zero(whole_ends) / 8;
    const char* after = begin + whole;
    int fraction = 0;
    std::uint64_t fraction_digits = 0;
    if (*after == '.') {
        fraction_digits = load_digit_word(after + 1);
        const std::uint64_t fraction_ends = non_digit_bytes(fraction_digits);
        if (fraction_ends == 0) [[unlikely]] {
            // Eight digits or more after the point: the two words start the
            // mantissa, and the rest of the fraction goes on a word at a time.
            std::uint64_t mantissa = two_word_mantissa(whole_digits, whole, fraction_digits, 8);
            const char* const more = after + 9;
            const char* const digits_end = scan_digits(more, end, mantissa);
            const std::ptrdiff_t scale = 8 + (digits_end - more);
            return finish_in_buffer(
                in, {begin, begin, digits_end, mantissa, whole + scale, scale, false}, value);
        }
        fraction = std::countr_zero(fraction_ends) / 8;
        after += 1 + fraction;
    }
    const int count = whole + fraction;
    // The sentinel stops both runs, so after <= end; a number that reaches
    // the end may go on in the next read.
    if (count == 0 || after == end) {
        return false;
    }
    if (count > 8 || (*after | 0x20) == 'e') [[unlikely]] {
        const std::uint64_t mantissa =
            two_word_mantissa(whole_digits, whole, fraction_digits, fraction);
        return finish_in_buffer(in, {begin, begin, after, mantissa, count, fraction, false}, value);
    }
    // All the digits in order from the lowest byte, zeros above them: the
    // eight-digit number of the digits and 8 - count zeros after them,
    // divided by 10^(8 - whole), the same quotient as the digits by
    // 10^fraction.
    const std::uint64_t digits = ((whole_digits & ((std::uint64_t{1} << (8 * whole)) - 1)) |
                                  fraction_digits << (8 * whole)) &
                                 (~std::uint64_t{0} >> (64 - 8 * count));
    const double magnitude =
        static_cast<double>(eight_digit_value(digits)) / exact_powers_of_ten[8 - whole];
    if (after != stop) [[unlikely]] {
        return false;
    }
    // The place is taken from stop, and the empty asm hides that it equals
    // after here, so that the compiler does not take it from after instead.
    __asm__("" : "+r"(stop));
    value = magnitude;
    in.pos = static_cast<std::size_t>(stop - in.bytes);
    return true;
}
#endif

// The next most common case, decided without copying: a short, complete
// number that ends inside the buffer, its digits scanned a word at a time
// and converted by finish_in_buffer straight from the buffer. Consumes
// nothing and returns false wherever the general path must decide.
[[gnu::always_inline]] inline bool read_in_buffer(InputBuffer& in, double& value) {
    // Every scan below stops at the NUL behind the buffer's last byte (see
    // refill), so a token is scanned once here and at most once more by the
    // general path, whatever its length.
    const char* const begin = in.bytes + in.pos;
    const char* const end = in.bytes + in.end;
    const char* p = begin;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    // Digits, then at most one point and more digits; at most 19 digits after
    // the leading zeros fit the mantissa.
    std::uint64_t mantissa = 0;
    const char* const digits_begin = p;
    p = scan_digits(p, end, mantissa);
    std::ptrdiff_t digits = p - digits_begin;
    std::ptrdiff_t scale = 0;  // digits after the point
    if (*p == '.') {
        const char* const fraction_begin = ++p;
        p = scan_digits(p, end, mantissa);
        scale = p - fraction_begin;
        digits += scale;
    }
    return finish_in_buffer(in, {begin, digits_begin, p, mantissa, digits, scale, negative}, value);
}

// The common case into result: the white space and then a number that
// read_short or else read_in_buffer takes, all within the buffer. False
// where the buffer ends first or both give up; the white space skipped stays
// consumed, as the general path would consume it too.
[[gnu::always_inline]] inline bool read_buffered(InputBuffer& in, ReadResult& result) {
    // The usual separator first, in fewer steps than the loop: one LF, not
    // the second byte of a CR LF.
    if (in.pos < in.end && in.bytes[in.pos] == '\n' && in.pos > 0 && in.bytes[in.pos - 1] != '\r')
        [[likely]] {
        ++in.pos;
        ++in.line;
    }
    while (in.pos < in.end && is_space(static_cast<unsigned char>(in.bytes[in.pos]))) {
        consume_byte(in);
    }
    if (in.pos == in.end) [[unlikely]] {
        return false;
    }
    result.line = in.line;
    result.offset = in.offset + static_cast<long long>(in.pos);
    result.text.size = 0;
    result.status = ReadStatus::number;
#if FLT_EVAL_METHOD == 0
    if (read_short(in, result.value)) {
        return true;
    }
#endif
    return read_in_buffer(in, result.value);
}

// Every case into result, refilling the buffer as it needs; out of line,
// so that the common path needs no frame for it.
[[gnu::noinline]] void read_general(InputBuffer& input, ReadResult& result) {
    int ch = peek_byte(input);
    while (is_space(ch)) {
        consume_byte(input);
        ch = peek_byte(input);
    }
    result.line = input.line;
    result.offset = input.offset + static_cast<long long>(input.pos);
    result.text.size = 0;
    if (ch != end_of_input && read_in_buffer(input, result.value)) {
        result.status = ReadStatus::number;
        return;
    }
    result.text.cut = false;
    result.value = 0;
    if (ch == end_of_input) {
        result.status = input.read_failed ? ReadStatus::read_error : ReadStatus::end_of_input;
        return;
    }

    Consumer consumer{input, result.text};
    Collected collected;
    collect(consumer, collected);
    if (input.read_failed) {
        result.status = ReadStatus::read_error;
        return;
    }
    const bool complete =
        collected.mantissa_digit && (!collected.exponent_mark || collected.exponent_digit);
    if (complete) {
        const ReadResult converted = convert(collected);
        result.status = converted.status;
        result.value = converted.value;
        if (result.status == ReadStatus::number) {
            return;
        }
    } else {
        result.status = ReadStatus::not_a_number;
    }
    // A failure: the offending text runs on to the next white space.
    for (ch = peek_byte(input); ch != end_of_input && !is_space(ch); ch = peek_byte(input)) {
        if (result.text.size == TokenText::capacity) {
            result.text.cut = true;
            break;
        }
        consumer.take();
    }
    if (input.read_failed) {
        result.status = ReadStatus::read_error;
    }
}

}  // namespace

ReadResult read_number(InputBuffer& input) {
    ReadResult result;
    if (!read_buffered(input, result)) [[unlikely]] {
        read_general(input, result);
    }
    return result;
}

BufferedNumber read_number_in_buffer(InputBuffer& input) {
    ReadResult result;
    const bool found = read_buffered(input, result);
    return {found, found ? result.value : 0};
}
