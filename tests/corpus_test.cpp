// The committed hard cases (tests/data), whose expected results were worked
// out with exact rational arithmetic outside the program and outside the C
// library: the reader and the formatter against them, on every platform.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chunk_source.hpp"
#include "number_format.hpp"
#include "number_reader.hpp"
#include "number_text.hpp"
#include "reference.hpp"

namespace {

std::vector<std::vector<std::string>> read_cases(const char* name) {
    const std::string path = std::string(FREQRESP_TEST_DATA) + "/" + name;
    std::ifstream file(path);
    std::vector<std::vector<std::string>> cases;
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string field; fields >> field;) {
            row.push_back(field);
        }
        cases.push_back(row);
    }
    EXPECT_GT(cases.size(), 100u) << "cannot read " << path;
    return cases;
}

std::string double_bits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

// Halfway points between doubles written out in full (up to 768 significant
// digits), the same a digit short of them, and with a 1 after a thousand
// zeros: each decided only by digits far beyond the first seventeen.
TEST(Corpus, ReaderHardCases) {
    const auto cases = read_cases("reader_cases.txt");
    for (const auto& row : cases) {
        ASSERT_EQ(row.size(), 2u);
        for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{61}}) {
            ChunkSource source{row[0] + "\n", chunk};
            auto input = std::make_unique<InputBuffer>();
            input->source = {ChunkSource::read, &source};
            const ReadResult r = read_number(*input);
            if (row[1] == "out_of_range") {
                EXPECT_EQ(r.status, ReadStatus::out_of_range) << row[0];
            } else {
                ASSERT_EQ(r.status, ReadStatus::number) << row[0];
                EXPECT_EQ(double_bits(r.value), row[1]) << row[0];
            }
            EXPECT_EQ(read_number(*input).status, ReadStatus::end_of_input);
        }
    }
}

ExtendedBits fields(const std::string& top, const std::string& significand) {
    const unsigned long value = std::stoul(top, nullptr, 16);
    return {std::stoull(significand, nullptr, 16), static_cast<int>(value & 0x7FFF),
            (value & 0x8000) != 0};
}

// Values on both sides of the points where the six digits or the notation
// change, exact ties, subnormals and the ends of the range, given as fields.
TEST(Corpus, FormatterHardCases) {
    const auto cases = read_cases("formatter_cases.txt");
    for (const auto& row : cases) {
        ASSERT_EQ(row.size(), 4u);
        const ExtendedBits value = fields(row[0], row[1]);
        EXPECT_EQ(number_text(value, 3), row[2]) << row[0] << " " << row[1];
        EXPECT_EQ(number_text(value, 2), row[3]) << row[0] << " " << row[1];
    }
}

// The corpus itself, against the C library's exact conversion of the value
// in long double (the x87 format, or binary128 holding it exactly): two
// independent sources agree.
TEST(Corpus, FormatterCasesAgreeWithTheCLibrary) {
#if !REFERENCE_EXTENDED_LONG_DOUBLE
    GTEST_SKIP() << reference_no_holder;
#else
    std::printf("extended values held in %s\n", reference_holder);
    const auto cases = read_cases("formatter_cases.txt");
    for (const auto& row : cases) {
        const ExtendedBits bits = fields(row[0], row[1]);
#if REFERENCE_BINARY128_LONG_DOUBLE
        const bool canonical = (bits.biased_exponent != 0) == (bits.significand >> 63 != 0);
        if (!canonical) {
            continue;  // an x87 encoding with no binary128 value of its own
        }
#endif
        const long double value = make_extended(
            bits.negative, static_cast<unsigned>(bits.biased_exponent), bits.significand);
        EXPECT_EQ(reference_format(value, 3), row[2]) << row[0] << " " << row[1];
    }
#endif
}

}  // namespace
