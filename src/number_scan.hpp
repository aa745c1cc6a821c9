#pragma once

// The number grammar, the one place it is recognised, run by a cursor of the
// caller's (the stream's, in number_reader.cpp, or the buffer's below), and
// the buffer's cursor: its digits a word of eight bytes at a time.

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "a word of text is put in order by one byte swap or none");

namespace number_scan {

inline bool is_digit(int c) {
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
inline constexpr std::int64_t exponent_cap = 1'000'000'000'000;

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

// ---- The grammar on the buffer's bytes, a word of digits at a time ----

// The eight bytes of text at p as one word, the first byte lowest on either
// byte order (there, one byte swap).
inline std::uint64_t load_word(const char* p) {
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
inline std::uint32_t eight_digit_value(std::uint64_t digits) {
    digits = digits * 10 + (digits >> 8);  // pairs in bytes 0, 2, 4, 6
    constexpr std::uint64_t pair_mask = 0x000000FF000000FF;
    constexpr std::uint64_t pairs_high = 100 + (std::uint64_t{1000000} << 32);
    constexpr std::uint64_t pairs_low = 1 + (std::uint64_t{10000} << 32);
    return static_cast<std::uint32_t>(
        ((digits & pair_mask) * pairs_high + ((digits >> 16) & pair_mask) * pairs_low) >> 32);
}

inline constexpr std::uint64_t powers_of_ten_64[] = {1,      10,      100,      1000,     10000,
                                                     100000, 1000000, 10000000, 100000000};

// The first non-digit byte of a word of text already xored with '0' (t), as
// the lowest top bit set: a byte is a digit when t is below 10, and t + 0x76
// sets the top bit of a byte for t from 10 to 0x89, while t's own top bit
// catches the rest. Below the first non-digit byte every byte is at most 9,
// so no carry reaches it; the bytes above it may be marked wrongly, so only
// the lowest mark, or its absence, counts.
inline std::uint64_t non_digit_bytes(std::uint64_t t) {
    return ((t + 0x7676767676767676) | t) & 0x8080808080808080;
}

// The run of digits from p on, appended to mantissa (modulo 2^64); returns
// the end of the run. A word at a time, each word's run (0..8 digits) from
// one test of its eight bytes, moved to the word's top so that the bytes
// below it are zero: leading zeros to eight_digit_value. The run ends at the
// NUL behind the buffer's last byte at the latest, so every word loaded
// starts at or before it and lies within the eight bytes the buffer keeps
// behind its last one (number_reader's word_room).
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

}  // namespace number_scan
