#include "page_module.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "component_text.hpp"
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

// Where the failed text of a run stands (see freqresp_failure_start).
struct FailurePlace {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t line = 0;
    std::size_t column = 0;
    int kind = 0;
};

struct Run {
    Text text = {nullptr, 0, 0};
    // A text in pieces: text holds the bytes from offset base on; more
    // pieces are to come while pieces is set. token_limit is the offset
    // just after the last byte that is not white space in the pieces given,
    // line_start_before the offset just after the last line end before base
    // (0 when there is none).
    std::size_t base = 0;
    bool pieces = false;
    std::size_t token_limit = 0;
    std::size_t line_start_before = 0;
    int exponent_digits = 3;
    bool ended = true;
    int status = 0;
    RunState state{};
    char error[MessageText::capacity + 1] = {};
    std::size_t value_end = 0;  // where the reader stopped after the last value
    FailurePlace failure{};
};

// Each value's text and number, since the last freqresp_take_values: three
// lists of value_count entries, with room for value_capacity.
struct ValueTexts {
    std::size_t* starts = nullptr;
    std::size_t* ends = nullptr;
    double* numbers = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;
};

// The state between calls: one run at a time, as the console has one input.
char* input_bytes = nullptr;
std::size_t input_capacity = 0;
char* output_bytes = nullptr;
std::size_t output_capacity = 0;
std::size_t output_size = 0;
ResponseCoefficients coefficients{};  // the run's
Run run;
ValueTexts value_texts;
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

template <typename T>
bool grow_list(T*& list, std::size_t capacity) {
    void* const grown = std::realloc(list, capacity * sizeof(T));
    if (grown == nullptr) {
        return false;
    }
    list = static_cast<T*>(grown);
    return true;
}

// Makes the value lists hold at least room more entries, doubling as
// reserve_output does; false when the memory cannot be had (the lists that
// grew keep their old entries, and their room is used next time).
bool reserve_values(std::size_t room) {
    ValueTexts& v = value_texts;
    if (v.capacity - v.count >= room) {
        return true;
    }
    if (room > SIZE_MAX / sizeof(double) - v.count) {
        return false;
    }
    const std::size_t needed = v.count + room;
    std::size_t capacity = v.capacity == 0 ? values_held : v.capacity;
    while (capacity < needed) {
        capacity = capacity > SIZE_MAX / sizeof(double) / 2 ? needed : 2 * capacity;
    }
    if (!grow_list(v.starts, capacity) || !grow_list(v.ends, capacity) ||
        !grow_list(v.numbers, capacity)) {
        return false;
    }
    v.capacity = capacity;
    return true;
}

bool is_space(char byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

std::size_t consumed() {
    return static_cast<std::size_t>(input.offset) + input.pos;
}

// Whether every number of the pieces given so far has been read, with more
// pieces to come. Every piece but the last ends in white space, so no read
// that starts before token_limit needs a byte past the pieces' end.
// The reader keeps the text's first bytes for the message's word on its
// encoding, so none is read before they are all given (or the text ends).
bool needs_piece() {
    return run.pieces &&
           (consumed() >= run.token_limit || run.base + run.text.size < InputBuffer::head_capacity);
}

// Appends a value's lines, and where its text stands (it starts after the
// white space that follows the value before it, and ends where the reader
// stopped); the buffer and the lists have room for them (reserve_output,
// reserve_values).
bool add_lines(const ValueLines& lines) {
    for (const NumberText& line : lines.line) {
        std::memcpy(output_bytes + output_size, line.bytes, line.size);
        output_size += line.size;
    }
    // What lies before the bytes held is white space (the tail of a piece
    // after its last number).
    std::size_t start = run.value_end > run.base ? run.value_end : run.base;
    const std::size_t end = consumed();
    while (start < end && is_space(run.text.bytes[start - run.base])) {
        ++start;
    }
    ValueTexts& v = value_texts;
    v.starts[v.count] = start;
    v.ends[v.count] = end;
    v.numbers[v.count] = run.state.last_number;
    ++v.count;
    run.value_end = end;
    // In a text in pieces, the run stops after the last number of the
    // pieces given: the next read would go past their end.
    return !needs_piece();
}

// Where a failed read's text stands in the run's text (which, in pieces,
// starts in the bytes held: only white space and whole numbers lie before).
FailurePlace failure_place(const ReadResult& read) {
    const auto offset = static_cast<std::size_t>(read.offset);
    const std::size_t at = offset > run.base ? offset - run.base : 0;
    const std::size_t size = run.text.size;
    const char* const bytes = run.text.bytes;
    FailurePlace place{.start = at < size ? at : size,
                       .line = static_cast<std::size_t>(read.line),
                       .kind = read.status == ReadStatus::not_a_number   ? 1
                               : read.status == ReadStatus::out_of_range ? 2
                                                                         : 3};
    place.end = place.start;
    while (place.end < size && !is_space(bytes[place.end])) {
        ++place.end;
    }
    std::size_t line_start = place.start;
    while (line_start > 0 && bytes[line_start - 1] != '\n' && bytes[line_start - 1] != '\r') {
        --line_start;
    }
    const std::size_t line_offset = line_start > 0 ? run.base + line_start : run.line_start_before;
    place.start += run.base;
    place.end += run.base;
    place.column = place.start - line_offset + 1;
    return place;
}

void end_run(int status) {
    run.ended = true;
    run.status = status;
}

// The circuit of the next runs, and what the last setting of its values
// found for each field.
struct Circuit {
    ComponentValues values;
    ResponseCoefficients coefficients;
    bool design;
};

struct ComponentTexts {
    char* bytes[4] = {};
    std::size_t capacity[4] = {};
    int status[4] = {};
};

static_assert(static_cast<int>(ComponentStatus::ok) == FREQRESP_COMPONENT_OK &&
              static_cast<int>(ComponentStatus::not_a_number) == FREQRESP_COMPONENT_NOT_A_NUMBER &&
              static_cast<int>(ComponentStatus::out_of_range) == FREQRESP_COMPONENT_OUT_OF_RANGE &&
              static_cast<int>(ComponentStatus::not_positive) == FREQRESP_COMPONENT_NOT_POSITIVE);

ComponentTexts component_texts;
Circuit circuit{};
bool have_circuit = false;
double circuit_values[4] = {};
double circuit_coefficients[5] = {};

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void set_circuit(ComponentValues values) {
    const ComponentValues design = design_values();
    const bool is_design = same_bits(values.R1, design.R1) && same_bits(values.R2, design.R2) &&
                           same_bits(values.L, design.L) && same_bits(values.C, design.C);
    circuit = {values, make_coefficients(values), is_design};
    have_circuit = true;
}

const Circuit& next_circuit() {
    if (!have_circuit) {
        set_circuit(design_values());
    }
    return circuit;
}

}  // namespace

char* freqresp_component_input(int field, std::size_t size) {
    if (field < FREQRESP_R1 || field > FREQRESP_C) {
        return nullptr;
    }
    const std::size_t capacity = size == 0 ? 1 : size;
    if (capacity > component_texts.capacity[field]) {
        std::free(component_texts.bytes[field]);
        component_texts.bytes[field] = static_cast<char*>(std::malloc(capacity));
        component_texts.capacity[field] = component_texts.bytes[field] == nullptr ? 0 : capacity;
    }
    return component_texts.bytes[field];
}

int freqresp_set_components(std::size_t r1_size, std::size_t r2_size, std::size_t l_size,
                            std::size_t c_size) {
    const std::size_t sizes[4] = {r1_size, r2_size, l_size, c_size};
    double values[4] = {};
    int refused = 0;
    for (int field = FREQRESP_R1; field <= FREQRESP_C; ++field) {
        const std::size_t capacity = component_texts.capacity[field];
        const std::size_t size = sizes[field] < capacity ? sizes[field] : capacity;
        // C is typed in nanofarad.
        const ComponentRead read = read_component(
            component_texts.bytes[field] == nullptr ? "" : component_texts.bytes[field], size,
            field == FREQRESP_C ? -9 : 0);
        component_texts.status[field] = static_cast<int>(read.status);
        values[field] = read.value;
        refused += read.status == ComponentStatus::ok ? 0 : 1;
    }
    if (refused == 0) {
        set_circuit({values[0], values[1], values[2], values[3]});
    }
    return refused;
}

int freqresp_component_status(int field) {
    return field < FREQRESP_R1 || field > FREQRESP_C ? FREQRESP_COMPONENT_NOT_A_NUMBER
                                                     : component_texts.status[field];
}

void freqresp_design_components(void) {
    set_circuit(design_values());
}

const double* freqresp_components(void) {
    const ComponentValues& v = next_circuit().values;
    const double values[4] = {v.R1, v.R2, v.L, v.C};
    std::memcpy(circuit_values, values, sizeof values);
    return circuit_values;
}

const double* freqresp_coefficients(void) {
    const ResponseCoefficients& c = next_circuit().coefficients;
    const double values[5] = {c.rcl, c.rrc, c.r_sum, c.den_im_sq, c.r1};
    std::memcpy(circuit_coefficients, values, sizeof values);
    return circuit_coefficients;
}

int freqresp_components_are_design(void) {
    return next_circuit().design ? 1 : 0;
}

int freqresp_compare_gain(double frequency_khz, double level) {
    const ResponseValues values = evaluate_response(next_circuit().coefficients, frequency_khz);
    // The sign of a difference is exact, and it is zero only for equal
    // operands.
#if FREQRESP_X87_LONG_DOUBLE && !defined(FREQRESP_SOFT_EXTENDED)
    const ExtendedBits difference = extended_bits(values.gain - static_cast<long double>(level));
#else
    const ExtendedBits difference = extended_bits(values.gain - soft_extended(level));
#endif
    if (difference.significand == 0) {
        return 0;
    }
    return difference.negative ? -1 : 1;
}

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
    coefficients = next_circuit().coefficients;
    // Fresh records: nothing of the last run's reading, its place in the
    // text or the bytes around it, carries over into this one.
    run = Run{.text = {input_bytes, size < input_capacity ? size : input_capacity, 0},
              .exponent_digits = exponent_digits == 2 ? 2 : 3,
              .ended = false};
    input = InputBuffer{.source = {read_text, &run.text}};
    output_size = 0;
    value_texts.count = 0;
}

int freqresp_step(std::size_t max_values) {
    // The values in stretches of at most values_held, each with the room for
    // its lines reserved before its first number is read, so that no value
    // read is left without room for its lines.
    while (!run.ended && max_values > 0) {
        if (needs_piece()) {
            return FREQRESP_STEP_PIECE;
        }
        const std::size_t count = max_values < values_held ? max_values : values_held;
        if (!reserve_output(count * value_room) || !reserve_values(count)) {
            return FREQRESP_STEP_NO_MEMORY;  // the rest waits for a later step
        }
        const RunStep step =
            run_values(input, coefficients, run.exponent_digits, run.state, count, add_lines);
        max_values -= count;
        if (step.end == RunEnd::sink_stopped) {
            return FREQRESP_STEP_PIECE;  // the last number of the pieces given
        }
        if (step.end == RunEnd::input_ended) {
            end_run(0);
        } else if (step.end == RunEnd::input_failed) {
            const MessageText message =
                input_failure_message(step.read, input, run.state.last_number, input.error);
            std::memcpy(run.error, message.bytes, message.size);
            run.error[message.size] = '\0';
            run.failure = failure_place(step.read);
            end_run(1);
        }
    }
    return run.ended ? FREQRESP_STEP_ENDED : FREQRESP_STEP_MORE;
}

void freqresp_start_pieces(int exponent_digits) {
    freqresp_start(0, exponent_digits);
    run.pieces = true;
}

char* freqresp_next_piece(std::size_t size) {
    // The bytes the reader has not had yet (white space after the last
    // number) stay, at the buffer's start; the line end last taken is kept
    // as an offset.
    Text& text = run.text;
    for (std::size_t i = text.taken; i > 0; --i) {
        if (text.bytes[i - 1] == '\n' || text.bytes[i - 1] == '\r') {
            run.line_start_before = run.base + i;
            break;
        }
    }
    const std::size_t kept = text.size - text.taken;
    if (size > SIZE_MAX - kept) {
        return nullptr;
    }
    const std::size_t needed = kept + size == 0 ? 1 : kept + size;
    if (needed > input_capacity) {
        char* const grown = static_cast<char*>(std::malloc(needed));
        if (grown == nullptr) {
            return nullptr;
        }
        if (kept > 0) {
            std::memcpy(grown, text.bytes + text.taken, kept);
        }
        std::free(input_bytes);
        input_bytes = grown;
        input_capacity = needed;
    } else if (kept > 0) {
        std::memmove(input_bytes, text.bytes + text.taken, kept);
    }
    run.base += text.taken;
    text = {input_bytes, kept, 0};
    return input_bytes + kept;
}

void freqresp_add_piece(std::size_t size, int last) {
    Text& text = run.text;
    const std::size_t room = input_capacity - text.size;
    const std::size_t end = text.size + (size < room ? size : room);
    for (std::size_t i = end; i > text.size; --i) {
        if (!is_space(text.bytes[i - 1])) {
            run.token_limit = run.base + i;
            break;
        }
    }
    text.size = end;
    run.pieces = last == 0;
}

const char* freqresp_piece(void) {
    return run.text.bytes == nullptr ? "" : run.text.bytes;
}

std::size_t freqresp_piece_offset(void) {
    return run.base;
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

const std::size_t* freqresp_value_starts(void) {
    return value_texts.starts;
}

const std::size_t* freqresp_value_ends(void) {
    return value_texts.ends;
}

const double* freqresp_value_numbers(void) {
    return value_texts.numbers;
}

std::size_t freqresp_value_count(void) {
    return value_texts.count;
}

void freqresp_take_values(void) {
    value_texts.count = 0;
}

std::size_t freqresp_failure_start(void) {
    return run.failure.start;
}

std::size_t freqresp_failure_end(void) {
    return run.failure.end;
}

std::size_t freqresp_failure_line(void) {
    return run.failure.line;
}

std::size_t freqresp_failure_column(void) {
    return run.failure.column;
}

int freqresp_failure_kind(void) {
    return run.failure.kind;
}
