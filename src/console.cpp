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

// The status to end with; in a console window of its own, which closes with
// the process, first a wait for Enter so that what it shows can be read.
// Lines typed ahead, after the one that failed, are dropped before the
// request is shown: they would close the window before the message is read.
int leave(int status, bool own_window) {
    if (own_window) {
        discard_typed_ahead();
        send(closing_message());
        wait_for_enter();
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Started in a window of its own (from Explorer), the program meets a
    // person who has no command line to read: say what to type, and keep the
    // window open at the end. Standard output stays as it is everywhere.
    const bool own_window = alone_in_own_window(console_use());
    // Arguments change nothing, but a user who names a file expects it to be
    // read: say where the input comes from, before anything else.
    if (argc > 1) {
        send(ignored_arguments_message(argc, argv, standard_input_is_terminal()));
    } else if (own_window) {
        send(typing_message());
    }
    prepare_process();
    const ResponseCoefficients coefficients = make_coefficients();
    // The environment of a running process changes only by its own hand, and
    // this one never changes it: the setting read now holds for every number.
    // (Scanning the environment for each of millions of numbers would cost
    // more than all the formatting.)
    const int exponent_digits = exponent_digits_from_environment();
    // 16 KiB: kept off the stack. Constant-initialised, so that it needs no
    // guard at run time (and with it none of the C++ run-time library).
    static constinit InputBuffer input{};
    input.source = {read_standard_input, nullptr};
    double last_number = 0;  // for the message on a failure that follows it
    for (;;) {
        const ReadResult read = read_number(input);
        if (read.status == ReadStatus::end_of_input) {
            return leave(0, own_window);
        }
        if (read.status != ReadStatus::number) {
            send(input_failure_message(read, input, last_number, input.error));
            return leave(1, own_window);
        }
        last_number = read.value;
        const ResponseValues values = evaluate_response(coefficients, read.value);
        // All the lines are made before the first is written.
        const NumberText lines[] = {make_line(values.num_mag_sq, exponent_digits),
                                    make_line(values.den_mag_sq, exponent_digits),
                                    make_line(values.gain, exponent_digits)};
        // Each line leaves by its own write, in order.
        if (!write_line(lines[0]) || !write_line(lines[1]) || !write_line(lines[2])) {
            send(write_failure_message(errno));
            return leave(1, own_window);
        }
    }
}
