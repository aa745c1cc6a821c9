// Times the page module natively, through its C interface as a page drives
// it: the text of a file, 4096 values a step, the output taken after each
// step. Prints the nanoseconds of each of RUNS runs, one a line, after one
// run that is not timed. The same text through the WebAssembly module is
// timed by bench/module_speed.mjs, which runs this program beside it.
//
//   module_timer FILE [RUNS]

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "page_module.h"

namespace {

// One whole run over the text already in the module's input buffer; the
// output's size, so that the work cannot be dropped.
std::size_t run_once(std::size_t size) {
    freqresp_start(size, 3);
    std::size_t output = 0;
    int more = FREQRESP_STEP_MORE;
    while (more == FREQRESP_STEP_MORE) {
        more = freqresp_step(4096);
        output += freqresp_output_size();
        freqresp_take_output();
    }
    if (more == FREQRESP_STEP_NO_MEMORY) {
        std::fputs("module_timer: no memory for the output\n", stderr);
        std::exit(1);
    }
    return output;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: module_timer FILE [RUNS]\n", stderr);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
    std::FILE* const file = std::fopen(argv[1], "rb");
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const long size = std::ftell(file);
    std::rewind(file);
    char* const text = freqresp_input(static_cast<std::size_t>(size));
    if (size < 0 || text == nullptr ||
        std::fread(text, 1, static_cast<std::size_t>(size), file) !=
            static_cast<std::size_t>(size)) {
        std::perror(argv[1]);
        return 1;
    }
    std::fclose(file);
    const std::size_t expected = run_once(static_cast<std::size_t>(size));
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::size_t output = run_once(static_cast<std::size_t>(size));
        const auto stop = std::chrono::steady_clock::now();
        if (output != expected || freqresp_status() != 0) {
            std::fputs("module_timer: the runs differ, or one failed\n", stderr);
            return 1;
        }
        std::printf(
            "%lld\n",
            static_cast<long long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count()));
    }
    return 0;
}
