// The console program for another circuit of the same shape, for the tests
// of the page module's component values: the four values as arguments (R1
// and R2 in ohm, L in henry, C in farad, each read by the C library's
// strtod), the frequencies from standard input, and the program's own
// reading, evaluation and lines for them. Stops at the first text that is
// not a number, with status 1.
//
//   circuit_program R1 R2 L C < frequencies

#include <cstdio>
#include <cstdlib>

#include "number_reader.hpp"
#include "platform_io.hpp"
#include "response_model.hpp"
#include "value_run.hpp"

namespace {

bool write_lines(const ValueLines& lines) {
    for (const NumberText& line : lines.line) {
        if (!write_all(1, line.bytes, line.size)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: circuit_program R1 R2 L C < frequencies\n", stderr);
        return 2;
    }
    prepare_process();
    const ComponentValues values{std::strtod(argv[1], nullptr), std::strtod(argv[2], nullptr),
                                 std::strtod(argv[3], nullptr), std::strtod(argv[4], nullptr)};
    const ResponseCoefficients coefficients = make_coefficients(values);
    static InputBuffer input{};
    input.source = {read_standard_input, nullptr};
    RunState state{};
    const RunStep step = run_values(input, coefficients, exponent_digits_from_environment(), state,
                                    static_cast<std::size_t>(-1), write_lines);
    return step.end == RunEnd::input_ended ? 0 : 1;
}
