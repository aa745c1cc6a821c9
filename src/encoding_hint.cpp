#include "encoding_hint.hpp"

#include <cstddef>
#include <string_view>

namespace {

bool starts_with(const TokenText& text, unsigned char first, unsigned char second) {
    return text.size >= 2 && static_cast<unsigned char>(text.bytes[0]) == first &&
           static_cast<unsigned char>(text.bytes[1]) == second;
}

// The bytes have a NUL at every index of the given parity and no NUL at the
// others, with at least two NULs: ASCII text in UTF-16. One NUL alone is no
// sign of it ("1\x002" is a stray NUL in plain text).
bool utf16_pattern(std::string_view bytes, std::size_t nul_parity) {
    std::size_t nuls = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool nul = bytes[i] == '\0';
        if (nul != (i % 2 == nul_parity)) {
            return false;
        }
        nuls += nul ? 1 : 0;
    }
    return nuls >= 2;
}

// The first bytes of the input, as far as they are known: from the buffer
// while it starts at the input's start, else the failed text and, when the
// failure is at offset 1, one unknown byte before it (the digit read).
bool looks_like_utf16(const ReadResult& failure, const InputBuffer& input) {
    constexpr std::size_t span = 16;
    if (input.offset == 0 && input.end > 0) {
        const std::size_t size = input.end < span ? input.end : span;
        const std::string_view first{input.bytes, size};
        return utf16_pattern(first, 0) || utf16_pattern(first, 1);
    }
    const std::string_view text{failure.text.bytes, failure.text.size};
    // The text begins at the input's first or second byte; its index in the
    // input decides which parity the NULs of each byte order have.
    const auto start = static_cast<std::size_t>(failure.offset);
    return utf16_pattern(text, start % 2) || utf16_pattern(text, (start + 1) % 2);
}

}  // namespace

const char* encoding_hint(const ReadResult& failure, const InputBuffer& input) {
    if (failure.status != ReadStatus::not_a_number || failure.offset > 1) {
        return "";
    }
    const TokenText& text = failure.text;
    const bool utf8_mark = failure.offset == 0 && text.size >= 3 && starts_with(text, 0xEF, 0xBB) &&
                           static_cast<unsigned char>(text.bytes[2]) == 0xBF;
    if (utf8_mark) {
        return " (the input starts with a UTF-8 byte-order mark; save it as UTF-8 (without a "
               "byte-order mark) or ANSI)";
    }
    const bool utf16_mark =
        failure.offset == 0 && (starts_with(text, 0xFF, 0xFE) || starts_with(text, 0xFE, 0xFF));
    if (utf16_mark || looks_like_utf16(failure, input)) {
        return " (the input looks like UTF-16 text; save it as UTF-8 (without a "
               "byte-order mark) or ANSI)";
    }
    return "";
}
