/* The floor for start-up: a C program that does what freqresp does for one
   value, "1" on standard input, and nothing else: reads standard input to its
   end as freqresp reads it (16 KiB at a time) and makes the three line writes,
   one system call each, for the first value it finds. Linked against the C
   library alone (startup_floor), and wholly static (startup_floor_static). */

#include <unistd.h>

int main(void) {
    static char buffer[1 << 14];
    static const char line[] = "0.134328\n";
    int written = 0;
    for (;;) {
        const ssize_t got = read(0, buffer, sizeof buffer);
        if (got <= 0) {
            return got < 0;
        }
        if (!written) {
            written = 1;
            for (int k = 0; k < 3; ++k) {
                if (write(1, line, sizeof line - 1) < 0) {
                    return 1;
                }
            }
        }
    }
}
