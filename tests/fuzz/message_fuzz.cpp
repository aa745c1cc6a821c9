// Fuzz target: the messages on standard error, as the console makes them.
//
// With an even first byte the rest is an input, run as the console runs it:
// once handed out in one read, once in reads of sizes drawn from the second
// byte. The output before the failure and its message must not depend on the
// split, but for the note on UTF-16, which is decided on the bytes read by
// the time the failed text ended (a split whose first reads held fewer may
// lack it, or see the pattern in a shorter head). Every message fits its
// record and ends with its one line feed.
//
// With an odd first byte the rest, cut at NUL bytes, is a list of arguments:
// the notice must fit, end with its line, and list the same arguments whether
// or not standard input is a terminal.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "failure_message.hpp"
#include "number_format.hpp"
#include "number_reader.hpp"
#include "platform_io.hpp"
#include "response_model.hpp"
#include "value_run.hpp"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Hands out the input in reads whose sizes follow a small generator seeded
// by the second byte; seed 0 hands it out in one read.
struct SplitSource {
    std::string_view data;
    std::size_t pos;
    std::uint32_t state;

    static long read(void* context, char* buffer, std::size_t size) {
        auto& s = *static_cast<SplitSource*>(context);
        std::size_t n = s.data.size() - s.pos;
        if (s.state != 0) {
            s.state = s.state * 1103515245u + 12345u;
            const std::size_t piece = 1 + (s.state >> 16) % 24;
            n = n < piece ? n : piece;
        }
        n = n < size ? n : size;
        std::memcpy(buffer, s.data.data() + s.pos, n);
        s.pos += n;
        return static_cast<long>(n);
    }
};

void check_fits(const MessageText& message, std::size_t line_feeds) {
    check(message.size > 0 && message.size <= MessageText::capacity);
    check(message.bytes[message.size - 1] == '\n');
    std::size_t count = 0;
    for (std::size_t i = 0; i < message.size; ++i) {
        count += message.bytes[i] == '\n' ? 1 : 0;
    }
    check(count == line_feeds);
}

struct Outcome {
    std::string output;
    std::string message;
};

InputBuffer input;

Outcome run_console(std::string_view data, std::uint32_t seed,
                    const ResponseCoefficients& coefficients) {
    Outcome outcome;
    SplitSource source{data, 0, seed};
    input = InputBuffer{};
    input.source = {SplitSource::read, &source};
    RunState state{};
    const RunStep step = run_values(input, coefficients, 3, state, static_cast<std::size_t>(-1),
                                    [&](const ValueLines& lines) {
                                        for (const NumberText& line : lines.line) {
                                            outcome.output.append(line.bytes, line.size);
                                        }
                                        return true;
                                    });
    if (step.end == RunEnd::input_failed) {
        const MessageText message =
            input_failure_message(step.read, input, state.last_number, input.error);
        check_fits(message, 1);
        outcome.message.assign(message.bytes, message.size);
    }
    return outcome;
}

// The message without its note on UTF-16, if it has one (the note ends it).
std::string without_utf16_note(std::string message) {
    constexpr std::string_view note = " (the input looks like UTF-16 text;";
    const std::size_t at = message.find(note);
    return at == std::string::npos ? message : message.substr(0, at) + "\n";
}

void check_arguments(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments{"freqresp"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    arguments.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    const int argc = static_cast<int>(argv.size());
    const MessageText alone = ignored_arguments_message(argc, argv.data(), false);
    const MessageText at_terminal = ignored_arguments_message(argc, argv.data(), true);
    check_fits(alone, 1);
    check_fits(at_terminal, 2);
    // The same first line, then the line saying what to type.
    const MessageText typing = typing_message();
    check(at_terminal.size == alone.size + typing.size);
    check(std::memcmp(at_terminal.bytes, alone.bytes, alone.size) == 0);
    check(std::memcmp(at_terminal.bytes + alone.size, typing.bytes, typing.size) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ResponseCoefficients coefficients = [] {
        prepare_process();
        return make_coefficients();
    }();
    if (size < 2) {
        return 0;
    }
    if (data[0] % 2 == 1) {
        check_arguments(data + 1, size - 1);
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const Outcome whole = run_console(text, 0, coefficients);
    const Outcome split = run_console(text, data[1] | 0x100u, coefficients);
    check(split.output == whole.output);
    check(without_utf16_note(split.message) == without_utf16_note(whole.message));
    return 0;
}
