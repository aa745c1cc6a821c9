#include "platform_io.hpp"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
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
// Text mode: CR LF arrives as LF and Ctrl+Z ends the input; each LF written
// leaves as CR LF.
long read_some(char* buffer, std::size_t size) {
    const unsigned count = size > 0x40000000 ? 0x40000000u : static_cast<unsigned>(size);
    return _read(0, buffer, count);
}
long write_some(int fd, const char* data, std::size_t size) {
    const unsigned count = size > 0x40000000 ? 0x40000000u : static_cast<unsigned>(size);
    return _write(fd, data, count);
}
#else
long read_some(char* buffer, std::size_t size) {
    return ::read(0, buffer, size);
}
long write_some(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}
#endif

}  // namespace

void prepare_process() {
    set_extended_precision();
#ifdef _WIN32
    _setmode(0, _O_TEXT);
    _setmode(1, _O_TEXT);
    _setmode(2, _O_TEXT);
#endif
}

long read_standard_input(void* /*context*/, char* buffer, std::size_t size) {
    return read_some(buffer, size);
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const long written = write_some(fd, data, size);
        if (written < 0 && errno == EINTR) {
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
    }
    return true;
}
