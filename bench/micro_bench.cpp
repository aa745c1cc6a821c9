// Micro-benchmarks of the per-value work, each beside a C library baseline
// run in the same process; the ratios against the C library, measured in
// this same run, are printed at the end. Each benchmark walks a table of
// 4096 inputs by a mask, so that no division in the loop adds to the time.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "number_format.hpp"
#include "number_reader.hpp"
#include "platform_io.hpp"
#include "response_model.hpp"
#include "value_run.hpp"

namespace {

// Extended values of every magnitude, as bit patterns: any exponent,
// normal and subnormal.
constexpr std::size_t table_size = 4096;  // inputs per table, a power of two
constexpr std::size_t mask = table_size - 1;

std::vector<long double> extended_values() {
    std::mt19937_64 rng(1);
    std::vector<long double> values(table_size);
    for (long double& v : values) {
        const std::uint64_t significand = rng() | (std::uint64_t{1} << 63);
        const auto top = static_cast<std::uint16_t>(1 + rng() % 32765);
        unsigned char bytes[sizeof(long double)] = {};
        std::memcpy(bytes, &significand, 8);
        std::memcpy(bytes + 8, &top, 2);
        std::memcpy(&v, bytes, sizeof v);
    }
    return values;
}

// Values like the program's own output: 1e-6 to 1e+17.
std::vector<long double> typical_values() {
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<long double> exponent(-6, 17);
    std::vector<long double> values(table_size);
    for (long double& v : values) {
        v = std::pow(10.0L, exponent(rng));
    }
    return values;
}

using Values = std::vector<long double> (*)();

// As the program formats: three numbers' lines in one call, the exponent
// setting read once, passed in; the time per number.
void format_lines_given(benchmark::State& state, Values make) {
    const auto values = make();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            format_lines(values[i & mask], values[(i + 1) & mask], values[(i + 2) & mask], 3));
        i += 3;
    }
    state.SetItemsProcessed(3 * static_cast<std::int64_t>(state.iterations()));
}

// The setting read from the environment, as the program does once.
void getenv_lookup(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(exponent_digits_from_environment());
    }
}

void printf_Le(benchmark::State& state, Values make) {
    const auto values = make();
    char text[64];
    std::size_t i = 0;
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "%.5Le", values[i++ & mask]);
        benchmark::DoNotOptimize(text);
    }
}

// A buffer of short frequencies in the forms people type and tools write:
// six significant digits, seventeen (the full precision of a double)
// and three decimal places.
std::string frequency_text() {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> exponent(-3, 5);
    std::string text;
    char item[64];
    for (std::size_t i = 0; i < table_size; ++i) {
        const double f = std::pow(10.0, exponent(rng));
        const char* const form = i % 3 == 0 ? "%.6g\n" : i % 3 == 1 ? "%.17g\n" : "%.3f\n";
        std::snprintf(item, sizeof item, form, f);
        text += item;
    }
    return text;
}

struct TextSource {
    const std::string* text;
    std::size_t pos;
    static long read(void* context, char* buffer, std::size_t size) {
        auto& s = *static_cast<TextSource*>(context);
        const std::size_t n = std::min(size, s.text->size() - s.pos);
        std::memcpy(buffer, s.text->data() + s.pos, n);
        s.pos += n;
        return static_cast<long>(n);
    }
};

// Reads every number of text through the reader, handing each to use;
// returns how many there were.
template <typename Use>
std::int64_t read_each_number(const std::string& text, Use use) {
    static InputBuffer input;
    TextSource source{&text, 0};
    input = InputBuffer{};
    input.source = {TextSource::read, &source};
    std::int64_t count = 0;
    for (ReadResult r = read_number(input); r.status == ReadStatus::number;
         r = read_number(input)) {
        use(r.value);
        ++count;
    }
    return count;
}

void read_number_buffer(benchmark::State& state) {
    const std::string text = frequency_text();
    std::int64_t count = 0;
    for (auto _ : state) {
        count += read_each_number(text, [](double value) { benchmark::DoNotOptimize(value); });
    }
    state.SetItemsProcessed(count);
}

void strtod_buffer(benchmark::State& state) {
    const std::string text = frequency_text();
    std::int64_t count = 0;
    for (auto _ : state) {
        const char* p = text.c_str();
        char* end = nullptr;
        for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
            benchmark::DoNotOptimize(v);
            p = end;
            ++count;
        }
    }
    state.SetItemsProcessed(count);
}

// Frequencies like the program's usual input, 1 Hz to 100 MHz.
std::vector<double> typical_frequencies(std::size_t count = table_size) {
    std::mt19937_64 rng(4);
    std::uniform_real_distribution<double> exponent(-3, 5);
    std::vector<double> f(count);
    for (double& x : f) {
        x = std::pow(10.0, exponent(rng));
    }
    return f;
}

// One evaluation after another over a table of frequencies (its size a
// power of two), none waiting for the one before: the rate at which the
// processor overlaps them.
template <typename X, auto evaluate>
void streamed(benchmark::State& state, const std::vector<double>& f) {
    const ResponseCoefficients c = make_coefficients_in<X>();
    const std::size_t last = f.size() - 1;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate(c, f[i++ & last]));
    }
}

void evaluate_response_typical(benchmark::State& state) {
    streamed<Extended, evaluate_response>(state, typical_frequencies());
}

// All the per-value work of the program but the writes, warm: read a
// number from the buffer, evaluate the response, make the three lines.
// Beside the whole process's own cost per value (scripts/throughput), the
// difference is what the three writes per value cost the code between them
// (caches and predictors cooled).
void per_value_work(benchmark::State& state) {
    const std::string text = frequency_text();
    const ResponseCoefficients c = make_coefficients();
    std::int64_t count = 0;
    for (auto _ : state) {
        count += read_each_number(text, [&c](double frequency) {
            benchmark::DoNotOptimize(make_lines(evaluate_response(c, frequency), 3));
        });
    }
    state.SetItemsProcessed(count);
}

// The same frequencies evaluated with the software extended type, which
// targets without the x87 unit use (and FREQRESP_SOFT_EXTENDED forces).
void evaluate_response_soft(benchmark::State& state) {
    streamed<SoftExtended, evaluate_response_in<SoftExtended>>(state, typical_frequencies());
}

// The same two evaluations over 2^20 distinct frequencies (8 MiB, read in
// order): a table of 4096 repeats often enough that the branch predictor
// learns each value's branches, which the program's input does not let it
// do. The x87 unit's evaluation has no branch on data; the software type's
// common path has a few.
std::vector<double> distinct_frequencies() {
    return typical_frequencies(std::size_t{1} << 20);
}

void evaluate_response_typical_distinct(benchmark::State& state) {
    streamed<Extended, evaluate_response>(state, distinct_frequencies());
}

void evaluate_response_soft_distinct(benchmark::State& state) {
    streamed<SoftExtended, evaluate_response_in<SoftExtended>>(state, distinct_frequencies());
}

// Each evaluation waits for the one before: its frequency is chosen by the
// last bit of the gain before it. The time is then one evaluation's chain
// of dependent operations (and a load), beside the rate above at which the
// processor overlaps evaluations that do not wait for each other.
template <typename X, auto evaluate>
void chained(benchmark::State& state) {
    const ResponseCoefficients c = make_coefficients_in<X>();
    const std::vector<double> f = typical_frequencies();
    std::size_t i = 0;
    for (auto _ : state) {
        const ResponseValuesOf<X> v = evaluate(c, f[i & mask]);
        i += 1 + (extended_bits(v.gain).significand & 1);
    }
    benchmark::DoNotOptimize(i);
}

void evaluate_response_typical_chained(benchmark::State& state) {
    chained<Extended, evaluate_response>(state);
}

void evaluate_response_soft_chained(benchmark::State& state) {
    chained<SoftExtended, evaluate_response_in<SoftExtended>>(state);
}

// Keeps each run's time per item, to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> per_item;  // ns per iteration or item

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            double ns = run.GetAdjustedRealTime();
            if (const auto it = run.counters.find("items_per_second"); it != run.counters.end()) {
                ns = 1e9 / it->second.value;
            }
            per_item[run.benchmark_name()] = ns;
        }
    }
};

}  // namespace

BENCHMARK_CAPTURE(format_lines_given, all, extended_values);
BENCHMARK_CAPTURE(printf_Le, all, extended_values);
BENCHMARK_CAPTURE(format_lines_given, typical, typical_values);
BENCHMARK_CAPTURE(printf_Le, typical, typical_values);
BENCHMARK(getenv_lookup);
BENCHMARK(read_number_buffer);
BENCHMARK(strtod_buffer);
BENCHMARK(evaluate_response_typical);
BENCHMARK(evaluate_response_soft);
BENCHMARK(evaluate_response_typical_distinct);
BENCHMARK(evaluate_response_soft_distinct);
BENCHMARK(evaluate_response_typical_chained);
BENCHMARK(evaluate_response_soft_chained);
BENCHMARK(per_value_work);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* baseline, const char* subject, const char* note) {
        const auto b = reporter.per_item.find(baseline);
        const auto s = reporter.per_item.find(subject);
        if (b != reporter.per_item.end() && s != reporter.per_item.end()) {
            std::printf("%-28s %7.1f ns, %-17s %7.1f ns: %5.1fx  %s\n", subject, s->second,
                        baseline, b->second, b->second / s->second, note);
        }
    };
    std::printf("\nRatios against the C library, measured in this run (ns per value):\n");
    ratio("printf_Le/all", "format_lines_given/all", "");
    ratio("printf_Le/typical", "format_lines_given/typical", "");
    ratio("strtod_buffer", "read_number_buffer", "");
    ratio("evaluate_response_soft", "evaluate_response_typical",
          "(the software type's time over the x87 unit's)");
    ratio("evaluate_response_soft_distinct", "evaluate_response_typical_distinct",
          "(the same, 2^20 distinct frequencies)");
    ratio("evaluate_response_soft_chained", "evaluate_response_typical_chained",
          "(the same, each evaluation waiting for the one before)");
    if (const auto w = reporter.per_item.find("per_value_work"); w != reporter.per_item.end()) {
        std::printf("%-28s %7.1f ns per value: read, evaluate and three lines, warm\n",
                    "per_value_work", w->second);
    }
    benchmark::Shutdown();
    return 0;
}
