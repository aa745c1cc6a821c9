#pragma once

// The run of the program, once for every front end: read a number, evaluate
// the circuit's response at it, make its lines, hand them on. The console
// hands them to its writes, the page module to its output buffer.

#include <cstddef>

#include "number_format.hpp"
#include "number_reader.hpp"
#include "response_model.hpp"

// The lines each value makes: |N|², |D|² and the gain.
inline constexpr std::size_t lines_per_value = 3;

// A value's lines, each a number and its line feed, all made before the first
// is handed on.
using ValueLines = NumberLines;
static_assert(sizeof(ValueLines::line) / sizeof(NumberText) == lines_per_value);

// A value's lines, |N|², |D|² and the gain. The values are read from memory
// as their fields (by reference: a copy of an x87 value would go through the
// x87 unit).
[[gnu::always_inline]] inline ValueLines make_lines(const ResponseValues& values,
                                                    int exponent_digits) {
#if FREQRESP_X87_LONG_DOUBLE && !defined(FREQRESP_SOFT_EXTENDED)
    return format_lines(values.num_mag_sq, values.den_mag_sq, values.gain, exponent_digits);
#else
    return format_lines(extended_bits(values.num_mag_sq), extended_bits(values.den_mag_sq),
                        extended_bits(values.gain), exponent_digits);
#endif
}

// How a stretch of the run ended.
enum class RunEnd {
    more,          // max_values values made; the input may hold more
    input_ended,   // the end of the input, after whole numbers only
    input_failed,  // a text that is not a number, or a read error: see read
    sink_stopped,  // the sink refused a value's lines
};

struct RunStep {
    RunEnd end;
    ReadResult read;  // the failure, for RunEnd::input_failed
};

// The state a run keeps from one value to the next, beyond the reader's.
struct RunState {
    double last_number = 0;  // for the message on a failure that follows it
};

// Reads, evaluates and formats up to max_values values from input, handing
// each one's lines to sink (called as sink(const ValueLines&), true to go
// on). Stops early at the end of the input, at a failure, or when the sink
// refuses; a value's lines reach the sink only once they are all made.
template <typename Sink>
[[gnu::always_inline]] inline RunStep run_values(InputBuffer& input,
                                                 const ResponseCoefficients& coefficients,
                                                 int exponent_digits, RunState& state,
                                                 std::size_t max_values, Sink&& sink) {
    for (std::size_t i = 0; i < max_values; ++i) {
        const ReadResult read = read_number(input);
        if (read.status == ReadStatus::end_of_input) {
            return {RunEnd::input_ended, read};
        }
        if (read.status != ReadStatus::number) {
            return {RunEnd::input_failed, read};
        }
        state.last_number = read.value;
        const ResponseValues values = evaluate_response(coefficients, read.value);
        const ValueLines lines = make_lines(values, exponent_digits);
        if (!sink(lines)) {
            return {RunEnd::sink_stopped, read};
        }
    }
    return {RunEnd::more, ReadResult{}};
}
