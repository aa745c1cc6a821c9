// The floor for whole-process throughput: reads the same input the way
// freqresp does, and for every white-space separated token makes the three
// line writes, one system call each, that freqresp must make. Nothing else.

#include <unistd.h>

#include <cstddef>

int main() {
    static char buffer[1 << 14];  // as freqresp reads: 16 KiB at a time
    static const char line[] = "0.134328\n";
    bool in_token = false;
    for (;;) {
        const long got = ::read(0, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        for (long i = 0; i <= got; ++i) {
            const bool space =
                i == got ? false : (buffer[i] == ' ' || (buffer[i] >= '\t' && buffer[i] <= '\r'));
            if (i < got && !space) {
                in_token = true;
            } else if (in_token && space) {
                in_token = false;
                for (int k = 0; k < 3; ++k) {
                    if (::write(1, line, sizeof line - 1) < 0) {
                        return 1;
                    }
                }
            }
        }
    }
    if (in_token) {
        for (int k = 0; k < 3; ++k) {
            if (::write(1, line, sizeof line - 1) < 0) {
                return 1;
            }
        }
    }
    return 0;
}
