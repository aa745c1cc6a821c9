#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "exact_conversion.hpp"
#include "number_scan.hpp"

// Where the reader's bytes come from: read fills buffer with up to size bytes
// and returns their count, 0 at the end of input, or -1 on a read error
// (with errno set). It may return fewer bytes than asked for and is called
// only when the reader needs a byte it does not yet have.
struct ByteSource {
    long (*read)(void* context, char* buffer, std::size_t size);
    void* context;
};

// The reader's state: a window of bytes from the source and the line reached.
struct InputBuffer {
    ByteSource source;
    std::size_t pos = 0;
    std::size_t end = 0;
    bool at_end = false;       // the source has reported the end of input
    bool read_failed = false;  // the source has reported an error
    int error = 0;             // errno of that error
    long long line = 1;        // one more than the line ends consumed
    char byte_before = 0;      // the byte of input before bytes[0]; NUL at the start
    long long offset = 0;      // bytes of input before bytes[0]
    // The input's first bytes, kept as they are read, so that they are
    // known after the buffer has moved past them: head_size is the smaller
    // of head_capacity and the count of bytes read so far.
    static constexpr std::size_t head_capacity = 16;
    std::size_t head_size = 0;
    char head[head_capacity] = {};
    // 16 KiB: the bytes of a read are still in the first-level data cache
    // when they are parsed.
    char bytes[1 << 14] = {};
};

enum class ReadStatus {
    number,        // value holds the number read
    end_of_input,  // only white space was left
    not_a_number,  // the next characters do not form a number
    out_of_range,  // the number's magnitude is too large for a double
    read_error,    // the source failed (InputBuffer::error says why)
};

// The text of a failed number: its first bytes, up to the next white space.
struct TokenText {
    static constexpr std::size_t capacity = 40;
    char bytes[capacity];
    std::size_t size;
    bool cut;  // the text went on past capacity
};

struct ReadResult {
    ReadStatus status;
    double value;      // the number, when status is number
    long long line;    // the line on which the number (or failure) began
    long long offset;  // bytes of input before the number (or failure)
    TokenText text;    // the offending text, when status is not_a_number or out_of_range
    char before;       // the byte of input before that text; NUL at the input's start
};

// Extracts one number, as the formatted extraction of a double does in the
// classic locale: skips the white space bytes TAB, LF, VT, FF, CR and SPACE,
// then takes an optional sign, digits with at most one decimal point, and an
// exponent mark (only after a mantissa digit) with an optional sign and
// digits. The first byte that fits none of these stays unread. The text is
// converted correctly rounded; a value too small for a double is no failure.
// A line ends at an LF, a CR LF or a CR followed by anything else, so files
// with any of the three conventions get the line numbers an editor shows.
// Numbers of any length are read in linear time and bounded memory. Reads
// from the source only when no unread byte is left. Inline, below: the run
// loop holds its common path (a number that lies wholly in the buffer)
// without a call, and reaches the rest out of line.
[[gnu::always_inline]] inline ReadResult read_number(InputBuffer& input);

// ---- The common path, inline; the rest in number_reader.cpp ----

namespace number_reader_detail {

// Counts a line end at every CR and at every LF not right after a CR, so
// that CR LF is one line end, also when its two bytes arrive in two reads.
inline void consume_byte(InputBuffer& in) {
    const char c = in.bytes[in.pos];
    if (c == '\n') {
        const bool after_cr = in.pos > 0 ? in.bytes[in.pos - 1] == '\r' : in.byte_before == '\r';
        in.line += after_cr ? 0 : 1;
    } else if (c == '\r') {
        ++in.line;
    }
    ++in.pos;
}

inline bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The number at pos, when it lies wholly in the buffer and has at most 19
// significant digits, converted by exact_conversion::convert_short. Consumes
// nothing and returns false wherever the exact fallback must decide.
[[gnu::always_inline]] inline bool read_in_buffer(InputBuffer& in, double& value) {
    number_scan::BufferCursor c{in.bytes + in.pos};
    const number_scan::NumberScan scan = number_scan::scan_number(c);
    // A scan stopped by the NUL behind the last byte read may go on in the
    // next read; one stopped by a NUL of the input's own is left to the
    // stream too, which reads it alike.
    if (!scan.complete || *c.p == '\0') {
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
    if (!exact_conversion::convert_short(c.mantissa, scan.exponent - c.fraction, scan.negative,
                                         value)) {
        return false;
    }
    in.pos = static_cast<std::size_t>(c.p - in.bytes);
    return true;
}

// The result's place: the line and offset of the byte at pos. (Its text is
// begun by the paths that can fail, out of line.)
inline void start_result(const InputBuffer& in, ReadResult& result) {
    result.line = in.line;
    result.offset = in.offset + static_cast<long long>(in.pos);
    result.status = ReadStatus::number;
}

// Out of line (number_reader.cpp): the number or failure at pos taken from
// the stream, across reads; and every case where the buffer ends within the
// white space.
void read_streamed(InputBuffer& input, ReadResult& result);
void read_after_refill(InputBuffer& input, ReadResult& result);

}  // namespace number_reader_detail

[[gnu::always_inline]] inline ReadResult read_number(InputBuffer& in) {
    using namespace number_reader_detail;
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
    // Every white space byte is at most ' ', as is the NUL behind the last
    // byte read: a byte above it is the number's first, with one test.
    if (static_cast<unsigned char>(in.bytes[in.pos]) <= ' ') [[unlikely]] {
        while (in.pos < in.end && is_space(static_cast<unsigned char>(in.bytes[in.pos]))) {
            consume_byte(in);
        }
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
