#include "platform_io.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace {

void set_extended_precision() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    // Precision control (bits 8-9) to 64 bits, rounding control (10-11) to nearest.
    control = static_cast<unsigned short>((control & ~0x0F00u) | 0x0300u);
    __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}

#ifdef _WIN32
// Standard input is read in binary mode: text mode would turn CR CR LF into
// CR LF, two line ends into one, and the reader counts lines itself (LF,
// CR LF and a lone CR each end one). What text mode gave users is kept here:
// a Ctrl+Z byte ends the input, from a file, a pipe or the console alike. The
// bytes before it are delivered; after it, the input has ended for good.
bool input_ended_by_ctrl_z = false;

// A failed read of standard input: the C runtime reports EINVAL for the
// errors it has no errno for, which names no cause. A handle that is no open
// file says EBADF and a directory (Wine hands one over for a closed standard
// input too) EISDIR, the words of the C library elsewhere.
[[gnu::cold]] void name_read_failure() {
    const DWORD error = GetLastError();
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(0));
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || error == ERROR_INVALID_HANDLE) {
        errno = EBADF;
        return;
    }
    FILE_STANDARD_INFO info{};
    if (GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) &&
        info.Directory) {
        errno = EISDIR;
    }
}

long read_some(char* buffer, std::size_t size) {
    if (input_ended_by_ctrl_z) {
        return 0;
    }
    const unsigned count = size > 0x40000000 ? 0x40000000u : static_cast<unsigned>(size);
    const int got = _read(0, buffer, count);
    if (got <= 0) {
        if (got < 0) {
            name_read_failure();
        }
        return got;
    }
    const void* ctrl_z = std::memchr(buffer, 0x1A, static_cast<std::size_t>(got));
    if (ctrl_z == nullptr) {
        return got;
    }
    input_ended_by_ctrl_z = true;
    return static_cast<long>(static_cast<const char*>(ctrl_z) - buffer);
}
}  // namespace

// A pipe whose reader has gone fails with ERROR_NO_DATA (closed pipe) or
// ERROR_BROKEN_PIPE, which the C runtime reports as EINVAL, or as nothing
// that names the cause: say EPIPE, so the message reads "Broken pipe". The
// arguments here are always valid, so EINVAL can only come from the pipe.

long write_some(int fd, const char* data, std::size_t size) {
    const unsigned count = size > 0x40000000 ? 0x40000000u : static_cast<unsigned>(size);
    const long written = _write(fd, data, count);
    if (written < 0) {
        const DWORD error = GetLastError();
        if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
            error == ERROR_PIPE_NOT_CONNECTED || errno == EINVAL) {
            errno = EPIPE;
        }
    }
    return written;
}

namespace {
#else
long read_some(char* buffer, std::size_t size) {
    return ::read(0, buffer, size);
}
#endif

// After a failed read or write: a stream that another program left
// non-blocking (a shared terminal, a parent's pipe) reports EAGAIN instead of
// waiting. Waits until fd is ready for writing (or reading) and returns true,
// so the call can be made again as on a blocking stream; false for any other
// failure (errno unchanged) or when the wait itself fails.
[[gnu::noinline, gnu::cold]] bool waited_for_stream([[maybe_unused]] int fd,
                                                    [[maybe_unused]] bool writing) {
#ifdef _WIN32
    return false;
#else
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return false;
    }
    pollfd entry{fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    while (::poll(&entry, 1, -1) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;  // ready, or an error that the next call reports
#endif
}

}  // namespace

void prepare_process() {
    set_extended_precision();
#ifdef _WIN32
    // Input as bytes (see read_some); output in text mode, so each LF written
    // leaves as CR LF, as Windows programs expect.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_TEXT);
    _setmode(2, _O_TEXT);
#endif
}

int exponent_digits_from_environment() {
    const char* setting = std::getenv("PRINTF_EXPONENT_DIGITS");
    if (setting != nullptr && setting[0] >= '0' && setting[0] <= '2') {
        return 2;
    }
    return 3;
}

long read_standard_input(void* /*context*/, char* buffer, std::size_t size) {
    for (;;) {
        const long got = read_some(buffer, size);
        if (got >= 0 || !waited_for_stream(0, false)) {
            return got;
        }
    }
}

bool finish_write(int fd, const char* data, std::size_t size, long written) {
    for (;;) {
        if (written < 0 && (errno == EINTR || waited_for_stream(fd, true))) {
            written = write_some(fd, data, size);
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        if (size == 0) {
            return true;
        }
        written = write_some(fd, data, size);
    }
}

ConsoleUse console_use() {
#ifdef _WIN32
    // The list holds at least this process where there is a console; a
    // count larger than the list's room is still returned, and any count
    // over 1 means a shared console.
    DWORD processes[4];
    DWORD mode = 0;
    return {GetConsoleProcessList(processes, 4),
            GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0,
            GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0};
#else
    return {0, false, false};
#endif
}

bool alone_in_own_window(ConsoleUse use) {
    return use.attached_processes == 1 && use.input_is_console && use.error_is_console;
}

void discard_typed_ahead() {
#ifdef _WIN32
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
#endif
}

void wait_for_enter() {
#ifdef _WIN32
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char line[256];
    DWORD got = 0;
    while (ReadFile(input, line, sizeof line, &got, nullptr) && got > 0) {
        if (std::memchr(line, '\n', got) != nullptr) {
            return;
        }
    }
#endif
}

bool standard_input_is_terminal() {
#ifdef _WIN32
    // A console, not any character device: the NUL device is one too.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
    return isatty(0) == 1;
#endif
}
