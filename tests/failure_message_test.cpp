// The messages on standard error at the limits of their fixed record: each
// fits, ends with its line feed, and is cut only where it says so.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "failure_message.hpp"

namespace {

std::string text_of(const MessageText& message) {
    EXPECT_LE(message.size, MessageText::capacity);
    return {message.bytes, message.size};
}

std::size_t line_feeds(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) {
        count += c == '\n' ? 1 : 0;
    }
    return count;
}

// The notice for arguments, given as strings; at a terminal and not.
struct Notice {
    std::string alone;
    std::string at_terminal;
};

Notice notice_for(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{"freqresp"};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    const int argc = static_cast<int>(argv.size());
    return {text_of(ignored_arguments_message(argc, argv.data(), false)),
            text_of(ignored_arguments_message(argc, argv.data(), true))};
}

// Lists that end just short of the room for the list, at it and past it,
// with arguments shown a byte each and four bytes each (DEL, controls, bytes
// above ASCII): the notice always ends with its closing words and, at a
// terminal, the line on typing, whole, after the same list.
TEST(IgnoredArgumentsMessage, FitsAtEveryLengthAroundItsLimit) {
    const std::string closing =
        "); reading frequencies in kHz from standard input, e.g. freqresp < FILE\n";
    const std::string typing = text_of(typing_message());
    for (const char wide : {'\x7f', '\x01', '\xe9'}) {
        for (std::size_t filler = 0; filler <= 45; ++filler) {
            for (std::size_t wide_count = 0; wide_count <= 41; wide_count += 41) {
                std::vector<std::string> arguments(7, std::string(40, 'y'));
                arguments.push_back(std::string(wide_count, wide));
                arguments.push_back(std::string(filler, 'a'));
                arguments.push_back("b");
                SCOPED_TRACE(testing::Message() << "filler " << filler << ", wide " << wide_count
                                                << " of " << int(wide));
                const Notice notice = notice_for(arguments);
                ASSERT_GE(notice.alone.size(), closing.size());
                EXPECT_EQ(notice.alone.substr(notice.alone.size() - closing.size()), closing);
                EXPECT_EQ(line_feeds(notice.alone), 1U);
                EXPECT_EQ(notice.at_terminal, notice.alone + typing);
            }
        }
    }
}

// Many arguments of four-byte shown width each: the list is cut with " ...",
// never the record.
TEST(IgnoredArgumentsMessage, ManyWideArgumentsAreCutWithAMark) {
    const Notice notice = notice_for(std::vector<std::string>(200, std::string(40, '\x7f')));
    EXPECT_NE(notice.alone.find("\" ...); reading"), std::string::npos) << notice.alone;
    EXPECT_EQ(notice.at_terminal, notice.alone + text_of(typing_message()));
}

// The longest input failure: the largest line number, a cut text of bytes
// shown as \xHH, the note on a decimal comma with the longest number, and
// the note on UTF-16: all of it, whole, and one line feed.
TEST(InputFailureMessage, LongestFitsWhole) {
    ReadResult failure{};
    failure.status = ReadStatus::not_a_number;
    failure.line = LLONG_MAX;
    failure.offset = 1;
    failure.before = '7';
    failure.text.size = TokenText::capacity;
    failure.text.cut = true;
    failure.text.bytes[0] = ',';
    failure.text.bytes[1] = '5';
    std::memset(failure.text.bytes + 2, '\x01', TokenText::capacity - 2);
    InputBuffer input{};
    for (std::size_t i = 0; i < InputBuffer::head_capacity; ++i) {
        input.head[i] = i % 2 == 0 ? '7' : '\0';
    }
    input.head_size = InputBuffer::head_capacity;
    std::string shown = ",5";
    for (std::size_t i = 2; i < TokenText::capacity; ++i) {
        shown += "\\x01";
    }
    const std::string expected =
        "freqresp: line 9223372036854775807: not a number: \"" + shown +
        "\"... (the decimal mark is '.': the text before the ',' was read as the number "
        "-1.2345678901234568e-300) (the input looks like UTF-16 text; save it as UTF-8 "
        "(without a byte-order mark) or ANSI)\n";
    EXPECT_EQ(text_of(input_failure_message(failure, input, -1.2345678901234568e-300, 0)),
              expected);
}

}  // namespace
