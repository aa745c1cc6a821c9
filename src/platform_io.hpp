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
