#include "encoding_hint.hpp"

#include <cstddef>
#include <string_view>

namespace {

bool starts_with(const TokenText& text, unsigned char first, unsigned char second) {
    return text.size >= 2 && static_cast<unsigned char>(text.bytes[0]) == first &&
           static_cast<unsigned char>(text.bytes[1]) == second;
}

// The bytes have a NUL at every index of the given parity and no NUL at the
// others, with at least nuls_needed NULs: ASCII text in UTF-16. One NUL alone
// is no sign of it ("1\x002" is a stray NUL in plain text).
bool utf16_pattern(std::string_view bytes, std::size_t nul_parity, std::size_t nuls_needed) {
    std::size_t nuls = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool nul = bytes[i] == '\0';
        if (nul != (i % 2 == nul_parity)) {
            return false;
        }
        nuls += nul ? 1 : 0;
    }
    return nuls >= nuls_needed;
}

bool either_byte_order(std::string_view bytes, std::size_t nuls_needed) {
    return utf16_pattern(bytes, 0, nuls_needed) || utf16_pattern(bytes, 1, nuls_needed);
}

// The input's first bytes, as many as have been read, in either byte
// order's pattern. The head holds at least the bytes up to the end of the
// failed text (or all of the first head_capacity): the failure began at
// offset 0 or 1, and its text has been read to the byte that ends it.
bool looks_like_utf16(const InputBuffer& input) {
    return either_byte_order({input.head, input.head_size}, 2);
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
    if (utf16_mark || looks_like_utf16(input)) {
        return " (the input looks like UTF-16 text; save it as UTF-8 (without a "
               "byte-order mark) or ANSI)";
    }
    return "";
}
