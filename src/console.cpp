// freqresp: reads frequencies in kilohertz from standard input and prints, for
// each, the squared magnitudes of the numerator and denominator of the
// circuit's transfer function and its gain, one line each, each line written
// out as soon as it is made.

#include <cerrno>
#include <cstring>
#include <string_view>

#include "encoding_hint.hpp"
#include "number_format.hpp"
#include "number_reader.hpp"
#include "platform_io.hpp"
#include "response_model.hpp"

namespace {

// A message line for standard error, built in place.
struct Message {
    char bytes[512];
    std::size_t size = 0;

    void add(std::string_view text) {
        for (const char c : text) {
            if (size < sizeof bytes) {
                bytes[size++] = c;
            }
        }
    }
    void add_number(long long n) {
        char digits[24];
        int count = 0;
        auto rest = static_cast<unsigned long long>(n);
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        while (count > 0) {
            add({&digits[--count], 1});
        }
    }
    // The text as typed, with bytes outside printable ASCII shown as \xHH.
    void add_shown(const TokenText& text) {
        constexpr char hex[] = "0123456789ABCDEF";
        for (std::size_t i = 0; i < text.size; ++i) {
            const auto byte = static_cast<unsigned char>(text.bytes[i]);
            if (byte >= 0x20 && byte < 0x7F) {
                add({&text.bytes[i], 1});
            } else {
                const char escaped[] = {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
                add({escaped, 4});
            }
        }
    }
    // Writes the line to standard error; a failure there is ignored, as
    // there is nowhere left to report it.
    void send() {
        add("\n");
        (void)write_all(2, bytes, size);
    }
};

void report_input_failure(const ReadResult& read, int error) {
    Message message;
    message.add("freqresp: ");
    if (read.status == ReadStatus::read_error) {
        message.add("cannot read input: ");
        message.add(std::strerror(error));
    } else {
        message.add("line ");
        message.add_number(read.line);
        message.add(read.status == ReadStatus::out_of_range ? ": out of range: \""
                                                            : ": not a number: \"");
        message.add_shown(read.text);
        message.add(read.text.cut ? "\"..." : "\"");
        message.add(encoding_hint(read));
    }
    message.send();
}

void report_write_failure() {
    Message message;
    message.add("freqresp: cannot write output: ");
    message.add(std::strerror(errno));
    message.send();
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

// Arguments change nothing, but a user who names a file expects it to be
// read: say where the input comes from, before anything else.
void report_ignored_arguments() {
    Message message;
    message.add("freqresp: arguments are ignored; it reads standard input, e.g. freqresp < FILE");
    message.send();
}

}  // namespace

int main(int argc, char** /*argv*/) {
    if (argc > 1) {
        report_ignored_arguments();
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
    for (;;) {
        const ReadResult read = read_number(input);
        if (read.status == ReadStatus::end_of_input) {
            return 0;
        }
        if (read.status != ReadStatus::number) {
            report_input_failure(read, input.error);
            return 1;
        }
        const ResponseValues values = evaluate_response(coefficients, read.value);
        // All the lines are made before the first is written.
        const NumberText lines[] = {make_line(values.num_mag_sq, exponent_digits),
                                    make_line(values.den_mag_sq, exponent_digits),
                                    make_line(values.gain, exponent_digits)};
        // Each line leaves by its own write, in order.
        if (!write_line(lines[0]) || !write_line(lines[1]) || !write_line(lines[2])) {
            report_write_failure();
            return 1;
        }
    }
}
