// freqresp: reads frequencies in kilohertz from standard input and prints, for
// each, the squared magnitudes of the numerator and denominator of the
// circuit's transfer function and its gain, one line each, each line written
// out as soon as it is made.

#include <cerrno>

#include "failure_message.hpp"
#include "number_format.hpp"
#include "number_reader.hpp"
#include "platform_io.hpp"
#include "response_model.hpp"

namespace {

// Writes a message to standard error; a failure there is ignored, as there
// is nowhere left to report it.
void send(const MessageText& message) {
    (void)write_all(2, message.bytes, message.size);
}

// One number and its line feed, ready for its own write. The value is read
// from memory as its fields (by reference: a copy of an x87 value would go
// through the x87 unit).
NumberText make_line(const Extended& value, int exponent_digits) {
#if FREQRESP_X87_LONG_DOUBLE && !defined(FREQRESP_SOFT_EXTENDED)
    NumberText line = format_number(value, exponent_digits);
#else
    NumberText line = format_number(extended_bits(value), exponent_digits);
#endif
    line.bytes[line.size++] = '\n';
    return line;
}

// Inline, as the write in write_all is: a return across a system call is
// mispredicted.
[[gnu::always_inline]] inline bool write_line(const NumberText& line) {
    return write_all(1, line.bytes, line.size);
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments change nothing, but a user who names a file expects it to be
    // read: say where the input comes from, before anything else.
    if (argc > 1) {
        send(ignored_arguments_message(argc, argv, standard_input_is_terminal()));
    }
    prepare_process();
    const ResponseCoefficients coefficients = make_coefficients();
    // The environment of a running process changes only by its own hand, and
    // this one never changes it: the setting read now holds for every number.
    // (Scanning the environment for each of millions of numbers would cost
    // more than all the formatting.)
    const int exponent_digits = exponent_digits_from_environment();
    static InputBuffer input;  // 16 KiB: kept off the stack
    input.source = {read_standard_input, nullptr};
    double last_number = 0;  // for the message on a failure that follows it
    for (;;) {
        const ReadResult read = read_number(input);
        if (read.status == ReadStatus::end_of_input) {
            return 0;
        }
        if (read.status != ReadStatus::number) {
            send(input_failure_message(read, input, last_number, input.error));
            return 1;
        }
        // When the next number already lies wholly in the buffer, it is
        // read, evaluated and formatted along with this one: the two values'
        // chains (the number, the x87 arithmetic with its divide and square
        // root, the digits) do not depend on each other, and the processor
        // overlaps them in one stretch between system calls. Nothing waits
        // for input: a number not yet wholly in the buffer, and any text the
        // look-ahead does not take, is read after the writes, as before.
        const BufferedNumber next = read_number_in_buffer(input);
        last_number = next.found ? next.value : read.value;
        // The two evaluations back to back, close enough to overlap; without
        // a next number the second is made from 0 and dropped.
        const ResponseValues values = evaluate_response(coefficients, read.value);
        const ResponseValues next_values =
            evaluate_response(coefficients, next.found ? next.value : 0.0);
        // All the lines are made before the first is written.
        const NumberText lines[] = {make_line(values.num_mag_sq, exponent_digits),
                                    make_line(values.den_mag_sq, exponent_digits),
                                    make_line(values.gain, exponent_digits)};
        NumberText next_lines[3];
        if (next.found) {
            next_lines[0] = make_line(next_values.num_mag_sq, exponent_digits);
            next_lines[1] = make_line(next_values.den_mag_sq, exponent_digits);
            next_lines[2] = make_line(next_values.gain, exponent_digits);
        }
        // Each line leaves by its own write, in order; the next value's lines
        // only after all of this one's.
        if (!write_line(lines[0]) || !write_line(lines[1]) || !write_line(lines[2]) ||
            (next.found && (!write_line(next_lines[0]) || !write_line(next_lines[1]) ||
                            !write_line(next_lines[2])))) {
            send(write_failure_message(errno));
            return 1;
        }
    }
}
