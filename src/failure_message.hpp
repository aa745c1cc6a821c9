#pragma once

#include <cstddef>

#include "number_reader.hpp"

// A line for standard error, held in place: at most capacity bytes, the last
// of them a line feed.
struct MessageText {
    static constexpr std::size_t capacity = 512;
    char bytes[capacity];
    std::size_t size;
};

// The message for a read that stopped before a number: for a text that is no
// number or is out of range, "freqresp: line N: not a number: \"TEXT\"" (or
// "out of range"), the text with bytes outside printable ASCII shown as \xHH
// and followed by ... when cut, and a note on how to fix the input where the
// failure shows a common slip (a decimal comma, a byte-order mark, UTF-16);
// for a read error, "freqresp: cannot read input: " and the reason for error
// (an errno value). input is the reader's state at the failure, whose first
// bytes the note on another encoding looks at (see encoding_hint; nothing
// more is read for it), and last_number the value of the number read before
// it (if any).
MessageText input_failure_message(const ReadResult& failure, const InputBuffer& input,
                                  double last_number, int error);

// "freqresp: cannot write output: " and the reason for error (an errno value).
MessageText write_failure_message(int error);

// The notice for a program started with arguments, which it ignores: that it
// takes none, which it ignored (quoted as failed texts are), and where it
// reads from; when standard input is a terminal, a second line saying what
// to type and how to end.
MessageText ignored_arguments_message(int argc, const char* const* argv, bool at_terminal);

// For a person at a console window that closes with the program: the line
// saying what to type and how to end, as the notice's second line says it,
// and the line asking for Enter before the window closes.
MessageText typing_message();
MessageText closing_message();
