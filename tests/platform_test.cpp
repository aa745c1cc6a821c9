#include "platform_io.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "response_model.hpp"
#include "value_run.hpp"

#if !defined(_WIN32) && !defined(__wasi__)
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#endif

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

// WASI has no pipe of its own and no threads: there the end-to-end tests
// give the program non-blocking streams.
#if !defined(_WIN32) && !defined(__wasi__)

namespace {

// A pipe left non-blocking fills up while its reader is away: the writer
// waits for room instead of failing with EAGAIN, and every byte arrives.
TEST(Platform, WritesWholeOnANonBlockingPipe) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    std::string data(1 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>('a' + i % 23);
    }
    std::string received;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        char buffer[4096];
        for (long got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(got));
        }
    });
    EXPECT_TRUE(write_all(ends[1], data.data(), data.size()));
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(received, data);
}

}  // namespace

#endif

namespace {

// Only a console that this process holds alone, with a person typing into it
// and reading it, is waited on; a shared console, no console, and streams
// redirected away from it never are, whatever the count.
TEST(Platform, WaitsOnlyInAWindowOfItsOwn) {
    struct Case {
        ConsoleUse use;
        bool alone;
    };
    const Case cases[] = {
        {{1, true, true}, true},     // a double-click, start, a file dropped on it
        {{2, true, true}, false},    // cmd, PowerShell: the shell shares the console
        {{3, true, true}, false},    // a batch file's cmd and its caller's
        {{0, false, false}, false},  // no console: a service, a detached process
        {{1, false, true}, false},   // its own console, input from a file or pipe
        {{1, true, false}, false},   // ... standard error to a file
        {{1, false, false}, false},  // a program handing it a new console, all redirected
        {{0, true, true}, false},    // no count (the list could not be had)
        {{0xFFFFFFFF, true, true}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(alone_in_own_window(c.use), c.alone)
            << c.use.attached_processes << " " << c.use.input_is_console << " "
            << c.use.error_is_console;
    }
}

}  // namespace

namespace {

void set_setting(const char* value) {
#ifdef _WIN32
    _putenv_s("PRINTF_EXPONENT_DIGITS", value == nullptr ? "" : value);  // "" removes it
#else
    if (value == nullptr) {
        unsetenv("PRINTF_EXPONENT_DIGITS");
    } else {
        setenv("PRINTF_EXPONENT_DIGITS", value, 1);
    }
#endif
}

// The setting as the program reads it, and its line as the program makes it
// with the digits read.
TEST(Platform, EnvironmentChoosesExponentDigits) {
    struct Case {
        const char* setting;  // nullptr: unset
        int digits;
    };
    const Case cases[] = {{nullptr, 3}, {"2", 2}, {"0", 2}, {"1", 2},  {"25", 2}, {"2x", 2},
                          {"3", 3},     {"", 3},  {"9", 3}, {" 2", 3}, {"-2", 3}};
#if FREQRESP_X87_LONG_DOUBLE && !defined(FREQRESP_SOFT_EXTENDED)
    const Extended value = 2478970.376L;
#else
    const Extended value = soft_extended(2478970.376);
#endif
    for (const Case& c : cases) {
#ifdef _WIN32
        if (c.setting != nullptr && c.setting[0] == '\0') {
            continue;  // Windows has no empty variables: setting one to "" removes it
        }
#endif
        set_setting(c.setting);
        const int digits = exponent_digits_from_environment();
        EXPECT_EQ(digits, c.digits) << (c.setting ? c.setting : "unset");
        const ValueLines lines = make_lines({value, value, value}, digits);
        for (const NumberText& line : lines.line) {
            EXPECT_EQ(std::string(line.view()), c.digits == 2 ? "2.47897e+06\n" : "2.47897e+006\n");
        }
    }
    set_setting(nullptr);
}

}  // namespace
