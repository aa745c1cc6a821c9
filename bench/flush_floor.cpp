// The floor for whole-process throughput: reads the same input the way
// freqresp does, and for every line of it makes the three line writes, one
// system call each, that freqresp must make. Nothing else: the line ends are
// found by memchr, so that the floor's own work per value stays far below
// the cost of the writes it stands for. The benchmark's input holds one
// number on each line, every line ended by an LF.

#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "value_run.hpp"

namespace {

bool write_value_lines() {
    static const char line[] = "0.134328\n";
    for (std::size_t k = 0; k < lines_per_value; ++k) {
        if (::write(1, line, sizeof line - 1) < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main() {
    static char buffer[1 << 14];  // as freqresp reads: 16 KiB at a time
    bool line_open = false;       // bytes seen since the last line end
    for (;;) {
        const long got = ::read(0, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        const char* p = buffer;
        const char* const end = buffer + got;
        while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            p = static_cast<const char*>(found) + 1;
            if (!write_value_lines()) {
                return 1;
            }
        }
        line_open = p != end;
    }
    if (line_open && !write_value_lines()) {
        return 1;
    }
    return 0;
}
