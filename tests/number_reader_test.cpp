#include "number_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chunk_source.hpp"

namespace {

struct Reader {
    ChunkSource source;
    std::unique_ptr<InputBuffer> input = std::make_unique<InputBuffer>();

    explicit Reader(std::string text, std::size_t chunk = 1 << 20)
        : source{std::move(text), chunk} {
        input->source = {ChunkSource::read, &source};
    }
    ReadResult next() { return read_number(*input); }
    // Bytes consumed so far.
    std::size_t consumed() const { return source.pos - (input->end - input->pos); }
};

std::string shown(const ReadResult& r) {
    return {r.text.bytes, r.text.size};
}

struct Case {
    std::string input;
    std::vector<double> values;  // the numbers read, in order
    ReadStatus last;             // the status after them
    std::string text;            // the offending text of a failure
    long long line = 1;          // the line of the last result
    bool cut = false;            // the offending text was cut
};

void check(const Case& c, std::size_t chunk) {
    Reader reader(c.input, chunk);
    for (const double expected : c.values) {
        const ReadResult r = reader.next();
        ASSERT_EQ(r.status, ReadStatus::number) << c.input;
        EXPECT_EQ(r.value, expected) << c.input;
        EXPECT_EQ(std::signbit(r.value), std::signbit(expected)) << c.input;
    }
    const ReadResult r = reader.next();
    EXPECT_EQ(r.status, c.last) << c.input;
    EXPECT_EQ(r.line, c.line) << c.input;
    if (c.last == ReadStatus::not_a_number || c.last == ReadStatus::out_of_range) {
        EXPECT_EQ(shown(r), c.text) << c.input;
        EXPECT_EQ(r.text.cut, c.cut) << c.input;
    }
}

using S = ReadStatus;

TEST(NumberReader, Rules) {
    const Case cases[] = {
        {"", {}, S::end_of_input, ""},
        {" \t\n\v\f\r ", {}, S::end_of_input, "", 3},
        {"0\n", {0.0}, S::end_of_input, "", 2},
        {"1 2", {1, 2}, S::end_of_input, ""},
        {"\n\n\n   10", {10}, S::end_of_input, "", 4},
        {"+3 .5 5. 1e3 1E-2 000123", {3, 0.5, 5, 1000, 0.01, 123}, S::end_of_input, ""},
        {"-0.5 -0", {-0.5, -0.0}, S::end_of_input, ""},
        {"1.2.3", {1.2, 0.3}, S::end_of_input, ""},
        {"0x10", {0}, S::not_a_number, "x10"},
        {"1.5kHz", {1.5}, S::not_a_number, "kHz"},
        {"1,5", {1}, S::not_a_number, ",5"},
        {"1e5+3", {1e5, 3}, S::end_of_input, ""},
        {"1e+5 1e-5 1E5", {1e5, 1e-5, 1e5}, S::end_of_input, ""},
        {"0.e1 .5e1 5.e-1", {0, 5, 0.5}, S::end_of_input, ""},
        {"1e.5", {}, S::not_a_number, "1e.5"},
        {"abc", {}, S::not_a_number, "abc"},
        {"-", {}, S::not_a_number, "-"},
        {"+-1", {}, S::not_a_number, "+-1"},
        {".", {}, S::not_a_number, "."},
        {".e5", {}, S::not_a_number, ".e5"},
        {"1e", {}, S::not_a_number, "1e"},
        {"1e+", {}, S::not_a_number, "1e+"},
        {"1e+x y", {}, S::not_a_number, "1e+x"},
        {"inf", {}, S::not_a_number, "inf"},
        {"nan", {}, S::not_a_number, "nan"},
        {"1\n2\n\n  abc def", {1, 2}, S::not_a_number, "abc", 4},
        {std::string("7 \0 8", 5), {7}, S::not_a_number, std::string("\0", 1)},
        {"\xA0"
         "5",
         {},
         S::not_a_number,
         "\xA0"
         "5"},
        {"1e400", {}, S::out_of_range, "1e400"},
        {"-1e400", {}, S::out_of_range, "-1e400"},
        {"1.7976931348623157e308 1.7976931348623159e308",
         {1.7976931348623157e308},
         S::out_of_range,
         "1.7976931348623159e308"},
        {"1e-400 -1e-400", {0.0, -0.0}, S::end_of_input, ""},
        {"4.9e-324 2e-324", {4.9e-324, 0.0}, S::end_of_input, ""},
        {"1e-99999999999999999999", {0.0}, S::end_of_input, ""},
        {"0e99999999999999999999", {0.0}, S::end_of_input, ""},
        {"1e99999999999999999999", {}, S::out_of_range, "1e99999999999999999999"},
        {std::string(50, 'z'), {}, S::not_a_number, std::string(40, 'z'), 1, true},
        {std::string(41, 'z'), {}, S::not_a_number, std::string(40, 'z'), 1, true},
        {std::string(40, 'z') + " 1", {}, S::not_a_number, std::string(40, 'z'), 1, false},
        {"1e4" + std::string(40, '0'), {}, S::out_of_range, "1e4" + std::string(37, '0'), 1, true},
        {"1e4" + std::string(37, '0'), {}, S::out_of_range, "1e4" + std::string(37, '0'), 1, false},
        {"-" + std::string(39, '.'), {}, S::not_a_number, "-" + std::string(39, '.'), 1, false},
        {"-" + std::string(40, '.'), {}, S::not_a_number, "-" + std::string(39, '.'), 1, true},
        // Line ends: LF, CR LF, and CR alone; with one byte a read, the CR
        // and LF of a pair arrive apart.
        {"1\r2\r3\rabc\r", {1, 2, 3}, S::not_a_number, "abc", 4},
        {"1\r\n2\r\n\r\nabc", {1, 2}, S::not_a_number, "abc", 4},
        {"\r\r\n\n\r\n\r x", {}, S::not_a_number, "x", 6},
        {"1\r\n\n\r\r", {1}, S::end_of_input, "", 5},
        {"1\r", {1}, S::end_of_input, "", 2},
        // A NUL of the input's own after a number, where the buffer's own
        // NUL would stand at its end: the number, then the NUL as no number.
        {std::string("12.5\0 7", 8), {12.5}, S::not_a_number, std::string("\0", 1)},
        {std::string("3\0", 2), {3}, S::not_a_number, std::string("\0", 1)},
    };
    for (const Case& c : cases) {
        check(c, 1 << 20);
        check(c, 1);  // every byte its own read
    }
}

// Where each number or failure begins, counted in bytes from the start of
// the input, across reads of any size.
TEST(NumberReader, ReportsWhereEachResultBegins) {
    const std::string text = "  1 \r\n 22.5e1 abc";
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
        Reader reader(text, chunk);
        for (const long long offset : {2, 7}) {
            const ReadResult r = reader.next();
            EXPECT_EQ(r.status, S::number);
            EXPECT_EQ(r.offset, offset) << chunk;
        }
        const ReadResult r = reader.next();
        EXPECT_EQ(r.status, S::not_a_number);
        EXPECT_EQ(r.offset, 14) << chunk;
        EXPECT_EQ(r.line, 2) << chunk;
    }
}

// Random mixtures of LF, CR LF and lone CR between numbers, read in pieces
// of random size (so a CR and its LF often arrive apart): the failure at the
// end is reported on the line an independent count gives.
TEST(NumberReader, CountsLinesOfAnyConvention) {
    std::mt19937_64 rng(5);
    const char* const separators[] = {" ", "\t", "\n", "\r", "\r\n", "\r\n", "\n\r", "\f"};
    for (int trial = 0; trial < 2000; ++trial) {
        std::string text;
        const int numbers = static_cast<int>(rng() % 30);
        for (int i = 0; i < numbers; ++i) {
            text += std::to_string(rng() % 1000);
            const int gaps = 1 + static_cast<int>(rng() % 3);
            for (int g = 0; g < gaps; ++g) {
                text += separators[rng() % std::size(separators)];
            }
        }
        // Independently: CR LF as one end, then every remaining CR or LF.
        std::string joined;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool pair = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
            joined += pair ? '\n' : text[i];
            i += pair ? 1 : 0;
        }
        const auto ends = std::count_if(joined.begin(), joined.end(),
                                        [](char c) { return c == '\n' || c == '\r'; });
        Reader reader(text + "x", 1 + static_cast<std::size_t>(rng() % 5));
        ReadResult r = reader.next();
        for (int i = 0; i < numbers; ++i) {
            ASSERT_EQ(r.status, S::number) << text;
            r = reader.next();
        }
        ASSERT_EQ(r.status, S::not_a_number) << text;
        ASSERT_EQ(r.line, 1 + ends) << text;
        ASSERT_EQ(r.offset, static_cast<long long>(text.size())) << text;
    }
}

// The sticky digit: the midpoint of 1 and the next double, then 1000 zeros,
// rounds to even unless a nonzero digit follows anywhere.
TEST(NumberReader, LongMantissasRoundAsTheirFullText) {
    const std::string midpoint = "1.00000000000000011102230246251565404236316680908203125";
    const std::string zeros(1000, '0');
    check({midpoint + zeros, {1.0}, S::end_of_input, ""}, 4096);
    check({midpoint + zeros + "1", {1.0000000000000002}, S::end_of_input, ""}, 4096);
    check({"0." + zeros + "1e1001", {1.0}, S::end_of_input, ""}, 4096);
    check({"1" + zeros + "e-1000", {1.0}, S::end_of_input, ""}, 4096);
}

// The halfway points between the largest subnormal double and the smallest
// normal one, and between that and the next double: (2^53 - 1) x 2^-1075 and
// (2^53 + 1) x 2^-1075, all 768 significant digits of each. Only the last
// digits tell them from the doubles around them, so a reader that keeps
// fewer digits (and folds the rest into a sticky digit) rounds them wrong.
TEST(NumberReader, HalfwayPointsWrittenInFull) {
    const std::string below_normal =
        "2"
        "2250738585072011360574097967091319759348195463516456480234261097"
        "2482222202107694551652952390813508791414915891303962110687008643"
        "8694594645527657207407820621743379988141063267329253552286881372"
        "1490129811224514518898490572223072852551331557550159143974763979"
        "8341180199932396254828901710708185069063066665599493827577257201"
        "5763062690663332647565300009245888316433037779791869612049497390"
        "3778297049050510806099407302629371289589500035837999672072543043"
        "6028407889577179615094551674824347103070260914462157228988025818"
        "2545180325707018860872113128079512233426288368622321503775666622"
        "5039825343359745688844239002654981983854879482922068947216898310"
        "9969836584681402285424333066033985088644580400103493397042756718"
        "644338377048603786162277173854562306587467901408672332763671875";
    const std::string above_normal =
        "2"
        "2250738585072016301230556379556761525036124145730180130832287240"
        "4958664760675944619203679411688695321398552054903200090343478188"
        "4412325572184367563347617020518175998922941393629966742598285899"
        "9948301489714335555785676932793060159781831621424250679624607852"
        "9588519927249357768832073249247992481686923224716596493432925878"
        "3950102250973957579510571600738343645738494324192997092179207389"
        "9197616943141314971732652550200849979736767837431552058188044391"
        "6381057236779117517775622749741380425338708447819365553307386742"
        "0834526162513029462022730109054820067654020201547112002028139700"
        "1415752591234401773622442737124681517501897455599786532342558862"
        "1961151633592416795802960447706494647018477736093430045142168360"
        "701364747951396213837722826145437693412532098591327667236328125";
    const std::string tail = std::string(1000, '0') + "1";  // far beyond the kept digits
    auto lowered = [](std::string digits) {
        --digits.back();  // each ends in 5
        return digits;
    };
    struct HardCase {
        std::string text;
        std::uint64_t bits;
    };
    const HardCase cases[] = {
        {"0." + std::string(307, '0') + below_normal + "\n", 0x0010000000000000},  // to even
        {below_normal.substr(0, 1) + "." + below_normal.substr(1) + "e-308", 0x0010000000000000},
        {"0." + std::string(307, '0') + below_normal + tail, 0x0010000000000000},
        {"0." + std::string(307, '0') + lowered(below_normal), 0x000FFFFFFFFFFFFF},
        {"0." + std::string(307, '0') + lowered(below_normal) + tail, 0x000FFFFFFFFFFFFF},
        {above_normal.substr(0, 1) + "." + above_normal.substr(1) + "e-308", 0x0010000000000000},
        {"0." + std::string(307, '0') + above_normal, 0x0010000000000000},  // to even
        {"0." + std::string(307, '0') + above_normal + tail, 0x0010000000000001},
        {"-0." + std::string(307, '0') + above_normal + tail, 0x8010000000000001},
        {"0." + std::string(307, '0') + lowered(above_normal), 0x0010000000000000},
    };
    for (const HardCase& c : cases) {
        for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{100}}) {
            Reader reader(c.text, chunk);
            const ReadResult r = reader.next();
            ASSERT_EQ(r.status, S::number) << c.text;
            std::uint64_t bits = 0;
            std::memcpy(&bits, &r.value, sizeof bits);
            EXPECT_EQ(bits, c.bits) << c.text;
        }
    }
}

TEST(NumberReader, TenMillionDigitTokens) {
    const std::size_t n = 10'000'000;
    {
        Reader r("1" + std::string(n, '0'));
        const ReadResult result = r.next();
        EXPECT_EQ(result.status, S::out_of_range);
        EXPECT_EQ(shown(result), "1" + std::string(39, '0'));
        EXPECT_EQ(r.consumed(), n + 1);
    }
    {
        Reader r("0." + std::string(n, '0') + "1 2");
        EXPECT_EQ(r.next().value, 0.0);
        EXPECT_EQ(r.next().value, 2.0);
    }
    {
        Reader r("1" + std::string(n, '0') + "e-" + std::to_string(n) + " ");
        EXPECT_EQ(r.next().value, 1.0);
    }
}

// The reader asks for more input only when it has no byte left to look at.
TEST(NumberReader, NeverReadsPastTheEndingByte) {
    Reader reader("12\n34\n", 3);  // reads hand out "12\n", then "34\n"
    EXPECT_EQ(reader.next().value, 12);
    EXPECT_EQ(reader.source.reads, 1);
    EXPECT_EQ(reader.next().value, 34);
    EXPECT_EQ(reader.source.reads, 2);
}

TEST(NumberReader, ReportsReadErrors) {
    InputBuffer input;
    input.source = {[](void*, char*, std::size_t) -> long {
                        errno = EIO;
                        return -1;
                    },
                    nullptr};
    EXPECT_EQ(read_number(input).status, S::read_error);
    EXPECT_EQ(input.error, EIO);
}

// A read error while a number or a failed text is being taken is the
// error, not the number or the failure the bytes so far would make: a text
// that has not ended at white space may go on. Every cut of every text
// below, read in chunks of every size, gives the numbers before the cut
// that ended at white space, and then the read error.
TEST(NumberReader, ReadErrorInsideATextIsTheError) {
    struct ErrorCase {
        std::string text;
        std::vector<std::size_t> ends;  // where each number ends at white space
        std::vector<double> values;     // those numbers
    };
    const ErrorCase cases[] = {
        {"12", {}, {}},
        {"-1.5e+3", {}, {}},
        {"+.25E-2", {}, {}},
        {"abc", {}, {}},
        {"1e", {}, {}},
        {"1e+x", {}, {}},
        {"1e400", {}, {}},
        {"--5", {}, {}},
        {"0.1234567890123456789012345", {}, {}},
        {std::string(70, '7'), {}, {}},
        {std::string(40, 'z'), {}, {}},  // at 41 bytes a failed text is cut, with no read
        {"3 12", {1}, {3}},
        {"\n4.5\n7e1 zz", {4, 8}, {4.5, 70}},
    };
    for (const ErrorCase& c : cases) {
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{1} << 20}) {
                ChunkSource source{c.text.substr(0, cut), chunk, true};
                const auto input = std::make_unique<InputBuffer>();
                input->source = {ChunkSource::read, &source};
                const std::string where =
                    c.text + " cut at " + std::to_string(cut) + " chunk " + std::to_string(chunk);
                for (std::size_t i = 0; i < c.ends.size() && c.ends[i] < cut; ++i) {
                    const ReadResult r = read_number(*input);
                    ASSERT_EQ(r.status, S::number) << where;
                    EXPECT_EQ(r.value, c.values[i]) << where;
                }
                const ReadResult r = read_number(*input);
                EXPECT_EQ(r.status, S::read_error) << where;
                EXPECT_EQ(input->error, EIO) << where;
            }
        }
    }
}

// Random near-number text against the standard library's own extraction of
// a double in the classic locale: the same values, the same bytes consumed,
// and failure at the same place.
TEST(NumberReader, MatchesStreamExtraction) {
    std::mt19937_64 rng(42);
#ifdef _LIBCPP_VERSION
    // libc++'s extraction takes an 'x' anywhere in a number (it reads
    // hexadecimal forms), so it is no reference for texts with one.
    const std::string alphabet = "0123456789000111+-..eEeE  \n\tz,";
#else
    const std::string alphabet = "0123456789000111+-..eEeE  \n\tx,";
#endif
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(1, 40);
    for (int trial = 0; trial < 100'000; ++trial) {
        std::string text;
        const int n = length(rng);
        for (int i = 0; i < n; ++i) {
            text += alphabet[pick(rng)];
        }
        if (trial % 3 == 0) {  // exponents at the edges of the range
            text += "e-3" + std::to_string(rng() % 40) + " 1e30" + std::to_string(rng() % 12);
        }
#ifdef _LIBCPP_VERSION
        // libc++'s extraction also takes a second exponent mark into a
        // number; such texts keep only the first of each run.
        bool mark = false;
        for (char& ch : text) {
            if (ch == ' ' || ch == '\n' || ch == '\t') {
                mark = false;
            } else if (ch == 'e' || ch == 'E') {
                ch = mark ? 'z' : ch;
                mark = true;
            }
        }
#endif
        std::istringstream stream(text);
        stream.imbue(std::locale::classic());
        Reader reader(
            text, trial % 2 == 0 ? std::size_t{1} << 20 : 1 + static_cast<std::size_t>(trial % 7));
        for (;;) {
            double expected = 0;
            stream >> expected;
            const ReadResult got = reader.next();
#ifdef _LIBCPP_VERSION
            // libc++'s extraction fails a number too small for a double,
            // storing it as strtod converts it; the reader takes it.
            if (stream.fail() && got.status == S::number &&
                std::fabs(got.value) < std::numeric_limits<double>::min() &&
                got.value == expected) {
                stream.clear();
            }
#endif
            if (stream.fail()) {
                stream.clear();
                const bool only_space = stream.peek() == std::char_traits<char>::eof();
                if (got.status == S::end_of_input) {
                    ASSERT_TRUE(only_space) << text;
                } else if (got.status == S::out_of_range) {
#ifdef _LIBCPP_VERSION
                    // libc++ stores the infinity strtod gives, not the largest double.
                    expected = std::isinf(expected) ? std::copysign(DBL_MAX, expected) : expected;
#endif
                    ASSERT_EQ(std::fabs(expected), std::numeric_limits<double>::max()) << text;
                } else {
                    ASSERT_EQ(got.status, S::not_a_number) << text;
                    ASSERT_EQ(expected, 0) << text;
                }
                break;
            }
            ASSERT_EQ(got.status, S::number) << text;
            ASSERT_EQ(got.value, expected) << text;
            ASSERT_EQ(std::signbit(got.value), std::signbit(expected)) << text;
            stream.clear();
            const auto position = stream.tellg();
            ASSERT_EQ(reader.consumed(),
                      position < 0 ? text.size() : static_cast<std::size_t>(position))
                << text;
        }
    }
}

// Numbers in the forms tools print them, against the C library's strtod:
// short and long mantissas, small and large exponents, around 2^53 and 10^22.
TEST(NumberReader, MatchesStrtodOnPrintedNumbers) {
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> log10_magnitude(-330, 309);
    const char* const formats[] = {"%.*g", "%.*e", "%.*f"};
    std::string text;
    std::vector<std::string> tokens;
    char item[512];
    for (int i = 0; i < 200'000; ++i) {
        const double v = std::pow(10.0, log10_magnitude(rng));
        const int format = static_cast<int>(rng() % 3);
        const int precision = static_cast<int>(rng() % 25);
        if (!std::isfinite(v) || (format == 2 && std::fabs(v) > 1e30)) {
            continue;
        }
        std::snprintf(item, sizeof item, formats[format], precision, i % 2 ? v : -v);
        tokens.emplace_back(item);
    }
    for (const char* t : {"9007199254740992", "9007199254740993", "9007199254740993e-22", "1e22",
                          "1e23", "123456789012345678e-5", "1234567890123456789",
                          "12345678901234567890", "0.0000000000000000000000123", "4.9e-324"}) {
        tokens.emplace_back(t);
    }
    for (const std::string& t : tokens) {
        text += t + "\n";
    }
    Reader reader(text);
    for (const std::string& t : tokens) {
        const ReadResult r = reader.next();
        const double expected = std::strtod(t.c_str(), nullptr);
        ASSERT_EQ(r.status, S::number) << t;
        ASSERT_EQ(r.value, expected) << t;
    }
}

#if LDBL_MANT_DIG < 64
// Adds the decimal digits other to to, aligned at their last digits (other
// no longer); a carry out of the top makes to a digit longer.
void add_digits(std::string& to, const std::string& other) {
    int carry = 0;
    const std::size_t offset = to.size() - other.size();
    for (std::size_t i = to.size(); i-- > 0;) {
        const int digit = (to[i] - '0') + (i >= offset ? other[i - offset] - '0' : 0) + carry;
        to[i] = static_cast<char>('0' + digit % 10);
        carry = digit / 10;
    }
    if (carry != 0) {
        to.insert(to.begin(), '1');
    }
}

// The decimal text of the point halfway between the positive doubles d and
// next, to digits + 1 significant digits as "%.*Le" writes it where long
// double holds that point, here where none does: from the first 41 digits of
// d and of the gap between them, which the C library writes correctly
// rounded, far more than the digits kept need.
std::string halfway_text(double d, double next, int digits) {
    const auto decimal = [](double v, int& exponent) {  // v ~ digits x 10^exponent
        char text[64];
        std::snprintf(text, sizeof text, "%.40e", v);
        exponent = std::atoi(std::strchr(text, 'e') + 1) - 40;
        return std::string(1, text[0]) + std::string(text + 2, 40);
    };
    int e_low = 0;
    int e_half = 0;
    std::string low = decimal(d, e_low);
    const std::string gap = decimal(next - d, e_half);
    std::string half = gap;  // five gaps, at one exponent lower: half the gap
    for (int i = 0; i < 4; ++i) {
        add_digits(half, gap);
    }
    --e_half;
    low.append(static_cast<std::size_t>(e_low - e_half), '0');  // the gap is far smaller
    add_digits(low, half);
    // To nearest, ties to even (the point is often a short exact decimal):
    // half a unit of the last digit kept added, the rest dropped.
    const std::size_t kept = static_cast<std::size_t>(digits) + 1;
    const bool tie = low[kept] == '5' && low.find_first_not_of('0', kept + 1) == std::string::npos;
    if (!tie || (low[kept - 1] - '0') % 2 != 0) {
        add_digits(low, "5" + std::string(low.size() - kept - 1, '0'));
    }
    const int exponent = e_half + static_cast<int>(low.size()) - 1;
    return low.substr(0, 1) + "." + low.substr(1, kept - 1) + "e" + std::to_string(exponent);
}
#endif

// Mantissas of up to 19 digits (after any leading zeros) against strtod:
// every length with exponents
// over the whole range of double and past it, the decimal texts nearest to
// the halfway points between neighbouring doubles (17 to 19 digits, where
// the product by a power of ten lies next to a tie), and the edges of the
// normal range; each text read whole and in short reads.
TEST(NumberReader, ShortMantissasMatchStrtod) {
    std::mt19937_64 rng(19);
    std::vector<std::string> tokens;
    for (int i = 0; i < 100'000; ++i) {
        const int length = 1 + static_cast<int>(rng() % 19);
        std::string digits;
        for (int d = 0; d < length; ++d) {
            digits += static_cast<char>('0' + rng() % 10);
        }
        const int exponent = static_cast<int>(rng() % 700) - 360;
        const std::size_t point = static_cast<std::size_t>(rng()) % (digits.size() + 1);
        std::string text = (i % 2 ? "-" : "") + digits.substr(0, point);
        if (point < digits.size()) {
            text += "." + digits.substr(point);
        }
        tokens.push_back(text + "e" + std::to_string(exponent));
    }
    for (int i = 0; i < 100'000; ++i) {
        // A random normal double and the point halfway to the next one,
        // exact in extended precision.
        const std::uint64_t bits = (rng() & 0x000FFFFFFFFFFFFF) | (1 + rng() % 2045) << 52;
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        const double next = std::nextafter(d, std::numeric_limits<double>::infinity());
#if LDBL_MANT_DIG >= 64
        const long double halfway = (static_cast<long double>(d) + next) / 2;
        char item[128];
        std::snprintf(item, sizeof item, "%.*Le", 16 + i % 3, halfway);
        tokens.emplace_back(item);
#else
        tokens.push_back(halfway_text(d, next, 16 + i % 3));
#endif
    }
    for (const char* t : {"1.7976931348623157e308",
                          "1.7976931348623158e308",
                          "1.797693134862315807e308",
                          "1.797693134862315708e308",
                          "2.2250738585072014e-308",
                          "2.2250738585072011e-308",
                          "2.225073858507201136e-308",
                          "2.225073858507201e-308",
                          "4.9406564584124654e-324",
                          "9999999999999999999",
                          "9999999999999999999e-19",
                          "1000000000000000000e-18",
                          "9007199254740993",
                          "9007199254740995",
                          "18014398509481989",
                          "1e22",
                          "1e23",
                          "8.98846567431158e307",
                          "1e-350",
                          "1e310",
                          "0.0000000000000000001",
                          "0.00012345678901234567",
                          "000000000000000000001",
                          "00000000000000000000.5",
                          "0.0000000000000000000000000000001234567890123456789e31",
                          "-0.000000000000000000000000000000012345678901234567890e31"}) {
        tokens.emplace_back(t);
    }
    std::string text;
    for (const std::string& t : tokens) {
        text += t + "\n";
    }
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{5}, std::size_t{61}}) {
        Reader reader(text, chunk);
        for (const std::string& t : tokens) {
            const ReadResult r = reader.next();
            errno = 0;
            const double expected = std::strtod(t.c_str(), nullptr);
            if (errno == ERANGE && std::isinf(expected)) {
                ASSERT_EQ(r.status, S::out_of_range) << t;
                continue;
            }
            ASSERT_EQ(r.status, S::number) << t;
            ASSERT_EQ(r.value, expected) << t;
            ASSERT_EQ(std::signbit(r.value), std::signbit(expected)) << t;
        }
    }
}

}  // namespace

namespace {

// Runs of digits are scanned a word of eight bytes at a time where eight
// bytes are left in the buffer, byte by byte at its end, and numbers of at
// most eight digits in all by one word on each side of the point: every run
// length on both sides of the point, with and without a sign, with and
// without an exponent, ended by every byte that ends a number, with the
// number starting at every offset before the end of a read.
TEST(NumberReader, DigitRunsOfEveryLengthAndEnd) {
    std::mt19937_64 rng(88);
    std::vector<char> stoppers;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        if ((c < '0' || c > '9') && c != '.' && c != 'e' && c != 'E') {
            stoppers.push_back(c);
        }
    }
    for (int whole = 0; whole <= 20; ++whole) {
        for (int fraction = -1; fraction <= 20; ++fraction) {  // -1: no point
            if (whole == 0 && fraction <= 0) {
                continue;
            }
            for (const char stopper : stoppers) {
                const int sign = static_cast<int>(rng() % 3);
                std::string number = sign == 0 ? "" : sign == 1 ? "-" : "+";
                for (int i = 0; i < whole; ++i) {
                    number += static_cast<char>('0' + rng() % 10);
                }
                if (fraction >= 0) {
                    number += '.';
                }
                for (int i = 0; i < fraction; ++i) {
                    number += static_cast<char>('0' + rng() % 10);
                }
                if (rng() % 4 == 0) {
                    number += (rng() % 2 == 0 ? "e" : "E") + std::to_string(int(rng() % 41) - 20);
                }
                const auto lead = static_cast<std::size_t>(rng() % 12);
                const std::string text = std::string(lead, ' ') + number + stopper + "  ";
                const auto chunk = static_cast<std::size_t>(1 + rng() % 24);
                Reader reader(text, rng() % 2 == 0 ? std::size_t{1} << 20 : chunk);
                const ReadResult r = reader.next();
                const double expected = std::strtod(number.c_str(), nullptr);
                ASSERT_EQ(r.status, S::number) << number;
                ASSERT_EQ(r.value, expected) << number;
                ASSERT_EQ(std::signbit(r.value), std::signbit(expected)) << number;
                ASSERT_EQ(reader.consumed(), lead + number.size()) << number;
            }
        }
    }
}

}  // namespace
