#pragma once

#include "number_reader.hpp"

// Why input that fails at its very start may not be plain text: a note to
// append to the failure message (starting with a space), or an empty text
// when the failure gives no sign of another encoding. A UTF-8 byte-order mark
// (EF BB BF) or a UTF-16 one (FF FE, FE FF) at the start of the input, or a
// NUL in every other byte from the input's first or second byte (UTF-16 with
// no mark, whose first digit may read as a number), gives a note.
const char* encoding_hint(const ReadResult& failure);
