// freqresp: reads frequencies in kilohertz from standard input and prints, for
// each, the squared magnitudes of the numerator and denominator of the
// circuit's transfer function and its gain, one line each, each line written
// out as soon as it is made.

#include <cerrno>

#include "failure_message.hpp"
#include "number_reader.hpp"
#include "platform_io.hpp"
#include "response_model.hpp"
#include "value_run.hpp"

namespace {

// Writes a message to standard error; a failure there is ignored, as there
// is nowhere left to report it.
void send(const MessageText& message) {
    (void)write_all(2, message.bytes, message.size);
}

// The console's sink: each line leaves by its own write, in order. Inline,
// as the write in write_all is: a return across a system call is
// mispredicted.
[[gnu::always_inline]] inline bool write_lines(const ValueLines& lines) {
    for (const NumberText& line : lines.line) {
        if (!write_all(1, line.bytes, line.size)) {
            return false;
        }
    }
    return true;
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
    RunState state{};
    // No count of values: the run goes on for as long as the input does.
    const RunStep step = run_values(input, coefficients, exponent_digits, state,
                                    static_cast<std::size_t>(-1), write_lines);
    switch (step.end) {
        case RunEnd::input_failed:
            send(input_failure_message(step.read, input, state.last_number, input.error));
            return leave(1, own_window);
        case RunEnd::sink_stopped:
            send(write_failure_message(errno));
            return leave(1, own_window);
        case RunEnd::input_ended:
        case RunEnd::more:
            break;
    }
    return leave(0, own_window);
}
