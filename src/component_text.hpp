#pragma once

// A component value typed by a person: one number in a text, read by the
// program's own reader, as a page's fields for the circuit's parts take it.

#include <cstddef>

enum class ComponentStatus {
    ok,
    not_a_number,  // no number, more than one, or other text beside it
    out_of_range,  // a number too large for a double
    not_positive,  // zero or negative, or so small that it reads as zero
};

struct ComponentRead {
    ComponentStatus status;
    double value;  // when status is ok: positive and finite
};

// Reads the text (size bytes, white space around the number allowed) as one
// number times 10^exponent_shift, rounded once: the text read as if its
// exponent were exponent_shift more (as if "e" and exponent_shift followed a
// text without one). For nanofarad, exponent_shift is -9.
ComponentRead read_component(const char* text, std::size_t size, int exponent_shift);
