#include "encoding_hint.hpp"

namespace {

bool starts_with(const TokenText& text, unsigned char first, unsigned char second) {
    return text.size >= 2 && static_cast<unsigned char>(text.bytes[0]) == first &&
           static_cast<unsigned char>(text.bytes[1]) == second;
}

// NUL, then a byte that is not, and so on: ASCII text in UTF-16, seen from
// the high byte of a character.
bool nul_in_every_other_byte(const TokenText& text) {
    if (text.size == 0) {
        return false;
    }
    for (std::size_t i = 0; i < text.size; ++i) {
        if ((text.bytes[i] == '\0') != (i % 2 == 0)) {
            return false;
        }
    }
    return true;
}

}  // namespace

const char* encoding_hint(const ReadResult& failure) {
    if (failure.status != ReadStatus::not_a_number || failure.offset > 1) {
        return "";
    }
    const TokenText& text = failure.text;
    const bool utf8_mark = failure.offset == 0 && text.size >= 3 && starts_with(text, 0xEF, 0xBB) &&
                           static_cast<unsigned char>(text.bytes[2]) == 0xBF;
    if (utf8_mark) {
        return " (the input starts with a UTF-8 byte-order mark; save it as plain text)";
    }
    const bool utf16_mark =
        failure.offset == 0 && (starts_with(text, 0xFF, 0xFE) || starts_with(text, 0xFE, 0xFF));
    if (utf16_mark || nul_in_every_other_byte(text)) {
        return " (the input looks like UTF-16 text; save it as plain text or ASCII)";
    }
    return "";
}
