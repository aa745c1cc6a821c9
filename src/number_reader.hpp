#pragma once

#include <cstddef>
#include <cstdint>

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
// from the source only when no unread byte is left.
ReadResult read_number(InputBuffer& input);
