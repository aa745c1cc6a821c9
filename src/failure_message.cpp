#include "failure_message.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "encoding_hint.hpp"

namespace {

void add(MessageText& message, std::string_view text) {
    for (const char c : text) {
        if (message.size < MessageText::capacity - 1) {  // the last byte is the line feed's
            message.bytes[message.size++] = c;
        }
    }
}

void add_number(MessageText& message, long long n) {
    char digits[24];
    int count = 0;
    auto rest = static_cast<unsigned long long>(n);
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (count > 0) {
        add(message, {&digits[--count], 1});
    }
}

// The bytes as typed, with bytes outside printable ASCII shown as \xHH: each
// \xHH stands for exactly one byte.
void add_shown(MessageText& message, std::string_view text) {
    constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            add(message, {&c, 1});
        } else {
            const char escaped[] = {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
            add(message, {escaped, 4});
        }
    }
}

// The bytes add_shown writes for text.
std::size_t shown_size(std::string_view text) {
    std::size_t size = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        size += byte >= 0x20 && byte < 0x7F ? 1 : 4;
    }
    return size;
}

// What to type and how to end, for a person at a console: the notice's
// second line, and the line of a console window of the program's own.
#ifdef _WIN32
constexpr std::string_view how_to_type =
    "freqresp: type frequencies in kHz; end with Ctrl+Z, then Enter";
#else
constexpr std::string_view how_to_type = "freqresp: type frequencies in kHz; end with Ctrl+D";
#endif

// Ends the message with its line feed. add keeps the last byte free for it;
// a text that filled the message all the same loses its last byte to the
// line feed: a message is cut, never written past its end.
MessageText with_line_end(MessageText message) {
    if (message.size > MessageText::capacity - 1) {
        message.size = MessageText::capacity - 1;
    }
    message.bytes[message.size++] = '\n';
    return message;
}

// The shortest text that reads back as value, in the C locale's notation
// (snprintf and strtod of a process that never sets a locale); a whole
// number below 2^53 in plain digits, as it is usually typed.
void add_shortest(MessageText& message, double value) {
    char text[32];
    if (value < 0x1p53 && value > -0x1p53 &&
        value == static_cast<double>(static_cast<long long>(value))) {
        std::snprintf(text, sizeof text, "%.0f", value);
        add(message, text);
        return;
    }
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    add(message, text);
}

// A failed text that starts with ',' right after the digits or the point of
// a number: a decimal comma, or a comma between values.
bool comma_after_number(const ReadResult& failure) {
    const char c = failure.before;
    return failure.status == ReadStatus::not_a_number && failure.text.size > 0 &&
           failure.text.bytes[0] == ',' && ((c >= '0' && c <= '9') || c == '.');
}

// Of those, a comma that separates: the failed text is the comma alone (white
// space or the end of the input after it) or goes on with another comma, as
// in "1, 2", "1,,2" and a line's last "1,". A comma before anything else (a
// digit above all, as in "1,5") is taken for a decimal comma.
bool comma_between_values(const ReadResult& failure) {
    return comma_after_number(failure) && (failure.text.size == 1 || failure.text.bytes[1] == ',');
}

// The note for a comma between values: what separates them, and how to feed
// a file of comma-separated values.
void add_separator_note(MessageText& message) {
    add(message,
        " (values are separated by white space, not commas: from a CSV file, give only "
        "its column of frequencies)");
}

}  // namespace

MessageText input_failure_message(const ReadResult& failure, const InputBuffer& input,
                                  double last_number, int error) {
    MessageText message{};
    add(message, "freqresp: ");
    if (failure.status == ReadStatus::read_error) {
        add(message, "cannot read input: ");
        add(message, std::strerror(error));
        return with_line_end(message);
    }
    add(message, "line ");
    add_number(message, failure.line);
    add(message,
        failure.status == ReadStatus::out_of_range ? ": out of range: \"" : ": not a number: \"");
    add_shown(message, {failure.text.bytes, failure.text.size});
    add(message, failure.text.cut ? "\"..." : "\"");
    if (comma_between_values(failure)) {
        add_separator_note(message);
    } else if (comma_after_number(failure)) {
        add(message, " (the decimal mark is '.': the text before the ',' was read as the number ");
        add_shortest(message, last_number);
        add(message, ")");
    }
    add(message, encoding_hint(failure, input));
    return with_line_end(message);
}

MessageText write_failure_message(int error) {
    MessageText message{};
    add(message, "freqresp: cannot write output: ");
    add(message, std::strerror(error));
    return with_line_end(message);
}

MessageText ignored_arguments_message(int argc, const char* const* argv, bool at_terminal) {
    constexpr std::string_view opening = "freqresp: takes no arguments (ignored:";
    constexpr std::string_view closing =
        "); reading frequencies in kHz from standard input, e.g. freqresp < FILE";
    constexpr std::string_view cut_list = " ...";
    // The list of arguments ends where the rest of the notice, its second
    // line included, still fits: the same list whether or not standard input
    // is a terminal. Each argument is shown as a failed text is, up to the
    // same length, and whole or not at all; " ..." marks the ones left out.
    constexpr std::size_t list_end =
        MessageText::capacity - closing.size() - 1 - how_to_type.size() - 1;
    static_assert(opening.size() + cut_list.size() < list_end);
    constexpr std::size_t shown_length = TokenText::capacity;
    MessageText message{};
    add(message, opening);
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool cut = argument.size() > shown_length;
        const std::string_view part = argument.substr(0, shown_length);
        const std::size_t size = 3 + shown_size(part) + (cut ? 3 : 0);  // space, quotes, "..."
        const std::size_t room_after = i + 1 < argc ? cut_list.size() : 0;
        if (message.size + size + room_after > list_end) {
            add(message, cut_list);
            break;
        }
        add(message, " \"");
        add_shown(message, part);
        add(message, cut ? "\"..." : "\"");
    }
    add(message, closing);
    if (at_terminal) {
        add(message, "\n");
        add(message, how_to_type);
    }
    return with_line_end(message);
}

MessageText typing_message() {
    MessageText message{};
    add(message, how_to_type);
    return with_line_end(message);
}

MessageText closing_message() {
    MessageText message{};
    add(message, "freqresp: press Enter to close this window");
    return with_line_end(message);
}
