#include "platform_io.hpp"

#include <gtest/gtest.h>

#if defined(__i386__) || defined(__x86_64__)

namespace {

unsigned short control_word() {
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return control;
}

void set_control_word(unsigned short control) {
    __asm__ volatile("fldcw %0" : : "m"(control));
}

// A process may start with the x87 unit at 53-bit precision (as some Windows
// runtimes leave it) or another rounding mode; the results must not depend on it.
TEST(Platform, SetsExtendedPrecisionAndRoundToNearest) {
    const unsigned short saved = control_word();
    const unsigned short starts[] = {0x027F, 0x0E7F, 0x007F,
                                     0x037F};  // 53-bit, truncating, 24-bit, default
    for (const unsigned short start : starts) {
        set_control_word(start);
        prepare_process();
        EXPECT_EQ(control_word() & 0x0F00, 0x0300) << std::hex << start;
        volatile long double one = 1.0L;
        const long double third = one / 3;  // rounded to 64 bits, to nearest
        EXPECT_EQ(third, 0xa.aaaaaaaaaaaaaabp-5L) << std::hex << start;
    }
    set_control_word(saved);
}

}  // namespace

#endif
