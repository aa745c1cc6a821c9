#pragma once

#include <cstddef>

#ifndef _WIN32
#include <unistd.h>
#endif

// Everything the program needs from the operating system, in one place.

// Sets up the process before any evaluation: the x87 unit at its full 64-bit
// significand, rounding to nearest (a process may start with less), and, on
// Windows, standard input in binary mode and output and error in text mode.
void prepare_process();

// The minimum digits of a printed exponent that the process's setting asks
// for: 2 when PRINTF_EXPONENT_DIGITS is set and starts with '0', '1' or '2';
// otherwise 3, the default.
int exponent_digits_from_environment();

// Reads up to size bytes of standard input, returning as soon as any are
// there: their count, 0 at the end of input, -1 on an error (errno set).
// A stream left non-blocking is waited on, as a blocking one would be. On
// Windows a Ctrl+Z byte ends the input: the bytes before it are returned, and
// every later call returns 0.
// Fits ByteSource; context is unused.
long read_standard_input(void* context, char* buffer, std::size_t size);

// Whether standard input is a terminal (on Windows, a console), where a
// person types the input.
bool standard_input_is_terminal();

// What the console, if any, is to this process: how many processes are
// attached to it (0 where there is none, or no console at all, as on POSIX),
// and whether standard input and standard error are that console.
struct ConsoleUse {
    unsigned long attached_processes;
    bool input_is_console;
    bool error_is_console;
};

// This process's console use, as it is when called.
ConsoleUse console_use();

// Whether this process alone holds a console that a person types into and
// reads (a double-click in Explorer, a file dropped on the program, start):
// the window closes when the process ends. There the program says what to
// type, and waits for Enter before it ends, so that the last message can be
// read. A console shared with a shell, or streams redirected away from it,
// is never waited on: a script or another program that starts this one must
// not be held up by a key that no one presses.
bool alone_in_own_window(ConsoleUse use);

// Discards what was typed ahead at the console of standard input, so that
// lines typed before a message is shown cannot end a wait that follows it.
void discard_typed_ahead();

// Waits until a line is entered at the console of standard input (Enter),
// or its input ends.
void wait_for_enter();

// Writes size bytes of data to fd as one system call, on POSIX made in the
// caller's own code: returns the count written, or -1 with errno set.
#ifdef _WIN32
long write_some(int fd, const char* data, std::size_t size);
#else
inline long write_some(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}
#endif

// Finishes a write_all whose first write_some gave written (fewer than size
// bytes, or -1): waits, retries and writes the rest as write_all promises.
bool finish_write(int fd, const char* data, std::size_t size, long written);

// Writes all of data to standard output (1) or standard error (2) and returns
// true, or returns false with errno set when the write fails. A stream left
// non-blocking is waited on; on Windows, a pipe whose reader has gone fails
// with EPIPE, as it does elsewhere.
// The common case, one whole write, is made inline: a return across a system
// call is mispredicted, so each function level between the caller and the
// call costs a pipeline flush for every line written.
inline bool write_all(int fd, const char* data, std::size_t size) {
    const long written = write_some(fd, data, size);
    if (written == static_cast<long>(size)) [[likely]] {
        return true;
    }
    return finish_write(fd, data, size, written);
}
