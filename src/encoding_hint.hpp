#pragma once

#include "number_reader.hpp"

// Why input that fails at its very start may not be plain text: a note to
// append to the failure message (starting with a space), or an empty text
// when the failure gives no sign of another encoding. A UTF-8 byte-order mark
// (EF BB BF) or a UTF-16 one (FF FE, FE FF) at the start of the input gives a
// note, and so does the pattern of UTF-16 with no mark, whose first digit may
// read as a number: a NUL in every other byte of the input's first
// InputBuffer::head_capacity bytes (all of it when it is shorter), from its
// first or its second byte, at least two of them. Those bytes are the
// input's, however its reads were split: where the bytes read so far fit the
// pattern but are fewer, the rest are read (read_head) before the note is
// decided.
const char* encoding_hint(const ReadResult& failure, InputBuffer& input);
