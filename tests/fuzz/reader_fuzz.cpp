// Fuzz target: arbitrary bytes through the reader, cross-checked against the
// standard library's own extraction of a double in the classic locale: the
// same values, the same bytes consumed, failure at the same place.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "number_reader.hpp"

namespace {

struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
    std::size_t chunk;

    // Copies the smallest of the bytes left, the room in the buffer and chunk: with 10 left, room
    // for 64 and chunk 3, it hands out 3. Once pos reaches size it returns 0.
    static long read(void* context, char* buffer, std::size_t size) {
        auto& s = *static_cast<Source*>(context);
        std::size_t n = s.size - s.pos;
        n = n < size ? n : size;
        n = n < s.chunk ? n : s.chunk;
        std::memcpy(buffer, s.data + s.pos, n);
        s.pos += n;
        return static_cast<long>(n);
    }
};

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

InputBuffer input;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks how many bytes each read hands out.
    const std::size_t chunk = data[0] % 8 == 0 ? 1 << 20 : data[0] % 8;
    ++data;
    --size;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());

    // The buffer outlives a run, so what the previous input left in it must go before the new
    // source is attached.
    input = InputBuffer{};
    Source source{data, size, 0, chunk};
    input.source = {Source::read, &source};
    for (;;) {
        double expected = 0;
        stream >> expected;
        const ReadResult got = read_number(input);
        if (stream.fail()) {
            // peek gives eof on a stream still marked failed, so without this every failure would
            // pass for the end of input.
            stream.clear();
            const bool only_space = stream.peek() == std::char_traits<char>::eof();
            if (got.status == ReadStatus::end_of_input) {
                check(only_space);
            } else if (got.status == ReadStatus::out_of_range) {
                // On overflow the extraction fails but stores the largest double, with the
                // number's sign.
                check(std::fabs(expected) == std::numeric_limits<double>::max());
            } else {
                check(got.status == ReadStatus::not_a_number);
                check(expected == 0);
            }
            check(got.text.size <= TokenText::capacity);
            return 0;
        }
        check(got.status == ReadStatus::number);
        // Comparing bytes tells -0 from 0, which == would not.
        check(std::memcmp(&got.value, &expected, sizeof expected) == 0);
        // A number ending at the last byte sets eofbit, which would make tellg fail.
        stream.clear();
        const auto position = stream.tellg();
        // Bytes handed out less those still unread in the buffer: 12 handed out with 5 unread
        // makes 7.
        const std::size_t consumed = source.pos - (input.end - input.pos);
        check(consumed == (position < 0 ? size : static_cast<std::size_t>(position)));
    }
}
