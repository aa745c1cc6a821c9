#pragma once

#include "number_reader.hpp"

// Why input that fails at its very start may not be plain text: a note to
// append to the failure message (starting with a space), or an empty text
// when the failure gives no sign of another encoding. A UTF-8 byte-order mark
// (EF BB BF) or a UTF-16 one (FF FE, FE FF) at the start of the input gives a
// note, and so does the pattern of UTF-16 with no mark, whose first digit may
// read as a number: a NUL in every other byte of the input's first
// InputBuffer::head_capacity bytes (all of it when it is shorter), from its
// first or its second byte, at least two of them.
//
// The note is decided on the bytes read by the time the failed text ended,
// and never waits for more: a failure is reported as soon as its text is
// known, also on an input that stays open. Input that arrives in one read
// (a file, or a pipe written at once) gives the same note however it goes
// on; a UTF-16 text whose first reads are shorter than the pattern needs
// (its first character and NUL, then a pause) gets no note.
const char* encoding_hint(const ReadResult& failure, const InputBuffer& input);
