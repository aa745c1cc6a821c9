#include "component_text.hpp"

#include <cstdint>
#include <cstring>

#include "number_reader.hpp"
#include "number_scan.hpp"

namespace {

// The text as the reader meets it: up to three pieces one after another
// (a number's mantissa, its exponent mark, its new exponent).
struct Pieces {
    const char* bytes[3];
    std::size_t size[3];
    int at;
    std::size_t taken;
};

long read_pieces(void* context, char* buffer, std::size_t size) {
    auto& p = *static_cast<Pieces*>(context);
    while (p.at < 3 && p.taken == p.size[p.at]) {
        ++p.at;
        p.taken = 0;
    }
    if (p.at == 3) {
        return 0;
    }
    std::size_t count = p.size[p.at] - p.taken;
    count = count < size ? count : size;
    std::memcpy(buffer, p.bytes[p.at] + p.taken, count);
    p.taken += count;
    return static_cast<long>(count);
}

// 16 KiB: kept off the stack. One reading at a time.
InputBuffer input;

// The first number of the pieces, and whether nothing but white space
// follows it.
struct OneNumber {
    ReadResult read;
    bool alone;
};

OneNumber read_one(Pieces pieces) {
    input = InputBuffer{.source = {read_pieces, &pieces}};
    const ReadResult read = read_number(input);
    if (read.status != ReadStatus::number && read.status != ReadStatus::out_of_range) {
        return {read, false};
    }
    return {read, read_number(input).status == ReadStatus::end_of_input};
}

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The decimal text of value, into room (at least 24 bytes); its size.
std::size_t decimal_text(std::int64_t value, char* room) {
    char digits[24];
    std::size_t count = 0;
    const bool negative = value < 0;
    const auto bits = static_cast<std::uint64_t>(value);
    std::uint64_t magnitude = negative ? std::uint64_t{0} - bits : bits;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::size_t size = 0;
    if (negative) {
        room[size++] = '-';
    }
    while (count > 0) {
        room[size++] = digits[--count];
    }
    return size;
}

}  // namespace

ComponentRead read_component(const char* text, std::size_t size, int exponent_shift) {
    // First the text as it is: one number and nothing else.
    const OneNumber as_typed = read_one({{text, "", ""}, {size, 0, 0}, 0, 0});
    if (!as_typed.alone) {
        return {ComponentStatus::not_a_number, 0};
    }
    ReadResult read = as_typed.read;
    if (exponent_shift != 0) {
        // The number's own text, between the white space around it; its
        // exponent, if any, after its only exponent mark.
        std::size_t start = 0;
        while (start < size && is_space(text[start])) {
            ++start;
        }
        std::size_t end = start;
        while (end < size && !is_space(text[end])) {
            ++end;
        }
        std::size_t mark = start;
        while (mark < end && text[mark] != 'e' && text[mark] != 'E') {
            ++mark;
        }
        // The exponent's value as the reader counts it: its digits stop
        // counting at the reader's cap, so far outside double's range that
        // a shift cannot bring the value back.
        std::int64_t exponent = 0;
        if (mark < end) {
            std::size_t i = mark + 1;
            const bool negative = i < end && text[i] == '-';
            i += i < end && (text[i] == '-' || text[i] == '+') ? 1 : 0;
            for (; i < end; ++i) {
                if (exponent < number_scan::exponent_cap) {
                    exponent = exponent * 10 + (text[i] - '0');
                }
            }
            exponent = negative ? -exponent : exponent;
        }
        char exponent_text[24];
        const std::size_t exponent_size = decimal_text(exponent + exponent_shift, exponent_text);
        read =
            read_one({{text + start, "e", exponent_text}, {mark - start, 1, exponent_size}, 0, 0})
                .read;
    }
    if (read.status == ReadStatus::out_of_range) {
        return {ComponentStatus::out_of_range, 0};
    }
    if (read.status != ReadStatus::number) {
        return {ComponentStatus::not_a_number, 0};
    }
    if (!(read.value > 0)) {
        return {ComponentStatus::not_positive, 0};
    }
    return {ComponentStatus::ok, read.value};
}
