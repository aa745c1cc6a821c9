#include "page_module.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "failure_message.hpp"
#include "number_reader.hpp"
#include "response_model.hpp"
#include "value_run.hpp"

namespace {

// The longest line: a number's 14 bytes (see NumberText) and its line feed.
constexpr std::size_t line_room = 15;
constexpr std::size_t value_room = lines_per_value * line_room;
// The lines of this many values always fit in the output buffer.
constexpr std::size_t values_held = 4096;

// The text of the run and how much of it the reader has taken.
struct Text {
    const char* bytes;
    std::size_t size;
    std::size_t taken;
};

struct Run {
    Text text = {nullptr, 0, 0};
    int exponent_digits = 3;
    bool ended = true;
    int status = 0;
    RunState state{};
    char error[MessageText::capacity + 1] = {};
};

// The state between calls: one run at a time, as the console has one input.
char* input_bytes = nullptr;
std::size_t input_capacity = 0;
char* output_bytes = nullptr;
std::size_t output_capacity = 0;
std::size_t output_size = 0;
ResponseCoefficients coefficients{};
bool have_coefficients = false;
Run run;
InputBuffer input;  // 16 KiB: kept off the stack

// A ByteSource over the run's text: as many of the next bytes as the reader
// asks for, as a read of a file gives them, so that a text meets the same
// read boundaries here as in the console reading it from a file.
long read_text(void* context, char* buffer, std::size_t size) {
    auto& text = *static_cast<Text*>(context);
    std::size_t count = text.size - text.taken;
    count = count < size ? count : size;
    std::memcpy(buffer, text.bytes + text.taken, count);
    text.taken += count;
    return static_cast<long>(count);
}

// Makes the output buffer hold at least room more bytes after what it holds,
// doubling its size as often as needed (so a long run grows it only a few
// times); false when the memory cannot be had (the buffer is then as before).
bool reserve_output(std::size_t room) {
    if (output_capacity - output_size >= room) {
        return true;
    }
    if (room > SIZE_MAX - output_size) {
        return false;
    }
    const std::size_t needed = output_size + room;
    std::size_t capacity = output_capacity == 0 ? values_held * value_room : output_capacity;
    while (capacity < needed) {
        capacity = capacity > SIZE_MAX / 2 ? needed : 2 * capacity;
    }
    void* const grown = std::realloc(output_bytes, capacity);
    if (grown == nullptr) {
        return false;
    }
    output_bytes = static_cast<char*>(grown);
    output_capacity = capacity;
    return true;
}

// Appends a value's lines; the buffer has room for them (reserve_output).
bool add_lines(const ValueLines& lines) {
    for (const NumberText& line : lines.line) {
        std::memcpy(output_bytes + output_size, line.bytes, line.size);
        output_size += line.size;
    }
    return true;
}

void end_run(int status) {
    run.ended = true;
    run.status = status;
}

}  // namespace

char* freqresp_input(std::size_t size) {
    // A new text ends the run over the old one, whose bytes are going.
    end_run(run.status);
    run.text = {nullptr, 0, 0};
    const std::size_t capacity = size == 0 ? 1 : size;
    if (capacity > input_capacity) {
        std::free(input_bytes);
        input_bytes = static_cast<char*>(std::malloc(capacity));
        input_capacity = input_bytes == nullptr ? 0 : capacity;
    }
    return input_bytes;
}

void freqresp_start(std::size_t size, int exponent_digits) {
    if (!have_coefficients) {
        coefficients = make_coefficients();
        have_coefficients = true;
    }
    // Fresh records: nothing of the last run's reading, its place in the
    // text or the bytes around it, carries over into this one.
    run = Run{.text = {input_bytes, size < input_capacity ? size : input_capacity, 0},
              .exponent_digits = exponent_digits == 2 ? 2 : 3,
              .ended = false};
    input = InputBuffer{.source = {read_text, &run.text}};
    output_size = 0;
}

int freqresp_step(std::size_t max_values) {
    // The values in stretches of at most values_held, each with the room for
    // its lines reserved before its first number is read, so that no value
    // read is left without room for its lines.
    while (!run.ended && max_values > 0) {
        const std::size_t count = max_values < values_held ? max_values : values_held;
        if (!reserve_output(count * value_room)) {
            return FREQRESP_STEP_NO_MEMORY;  // the rest waits for a later step
        }
        const RunStep step =
            run_values(input, coefficients, run.exponent_digits, run.state, count, add_lines);
        max_values -= count;
        if (step.end == RunEnd::input_ended) {
            end_run(0);
        } else if (step.end == RunEnd::input_failed) {
            const MessageText message =
                input_failure_message(step.read, input, run.state.last_number, input.error);
            std::memcpy(run.error, message.bytes, message.size);
            run.error[message.size] = '\0';
            end_run(1);
        }
    }
    return run.ended ? FREQRESP_STEP_ENDED : FREQRESP_STEP_MORE;
}

std::size_t freqresp_step_values(void) {
    return values_held;
}

std::size_t freqresp_lines_per_value(void) {
    return lines_per_value;
}

const char* freqresp_output(void) {
    return output_bytes == nullptr ? "" : output_bytes;
}

std::size_t freqresp_output_size(void) {
    return output_size;
}

void freqresp_take_output(void) {
    output_size = 0;
}

const char* freqresp_error(void) {
    return run.error;
}

std::size_t freqresp_consumed(void) {
    return static_cast<std::size_t>(input.offset) + input.pos;
}

int freqresp_status(void) {
    return run.status;
}
