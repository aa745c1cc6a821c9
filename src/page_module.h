#ifndef FREQRESP_PAGE_MODULE_H
#define FREQRESP_PAGE_MODULE_H

#include <stddef.h>

// The program for a page: the console's reading, evaluation, formatting and
// messages over a text held in memory, run in steps so that a page can show
// progress and stop between them. For a text, the output is byte for byte
// what the console program writes to standard output for that text on Linux
// (LF line ends), and the error what it writes to standard error.

// Each function below is one of the WebAssembly module's exports, under its
// own name; elsewhere the mark is empty.
#ifdef __wasm__
#define FREQRESP_EXPORT(name) __attribute__((export_name(#name)))
#else
#define FREQRESP_EXPORT(name)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A buffer in the module's memory for a text of size bytes, valid until the
// next call to freqresp_input; null when the memory cannot be had. The caller
// copies the text there.
FREQRESP_EXPORT(freqresp_input) char* freqresp_input(size_t size);

// Starts a run over the text last written to freqresp_input's buffer, of size
// bytes (at most the buffer's), exponents with at least 2 or 3 digits
// (exponent_digits: 2, or 3 for any other value).
FREQRESP_EXPORT(freqresp_start) void freqresp_start(size_t size, int exponent_digits);

// A run over a text given in pieces, so that a text of any size (a file,
// read a slice at a time) never has to be in memory whole: the output,
// error, status and places are those of the run over the pieces' bytes
// joined. Every piece but the last ends in a white space byte (TAB, LF, VT,
// FF, CR or SPACE); a piece may hold no number at all, and the run reads
// nothing until its first 16 bytes are given. The run starts with
// no bytes (its first step asks for a piece); offsets stay those of the
// joined text.
FREQRESP_EXPORT(freqresp_start_pieces) void freqresp_start_pieces(int exponent_digits);

// A buffer for the run's next piece, of size bytes, valid until the next
// call to freqresp_next_piece or freqresp_input; null when the memory cannot
// be had. The caller copies the piece there.
FREQRESP_EXPORT(freqresp_next_piece) char* freqresp_next_piece(size_t size);

// Gives the run the piece last written to freqresp_next_piece's buffer, of
// size bytes (at most the buffer's); last: 1 when it ends the text.
FREQRESP_EXPORT(freqresp_add_piece) void freqresp_add_piece(size_t size, int last);

// Where the bytes held for the run stand: the joined text's bytes from
// offset freqresp_piece_offset() on are at freqresp_piece(), up to the end
// of the last piece given (for a run over a whole text, the text and 0).
// The texts of the values taken after a step, and the failed text, are
// among them.
FREQRESP_EXPORT(freqresp_piece) const char* freqresp_piece(void);
FREQRESP_EXPORT(freqresp_piece_offset) size_t freqresp_piece_offset(void);

// What freqresp_step returns.
enum {
    // The run is over: the text ended, or a failure stopped it (see
    // freqresp_status and freqresp_error).
    FREQRESP_STEP_ENDED = 0,
    // The text may hold more values: step again.
    FREQRESP_STEP_MORE = 1,
    // The output buffer could not grow for the next values' lines: the
    // values made before are in the buffer, the run is not over, and a step
    // after the output is taken (or memory is freed) goes on where this one
    // stopped. For a caller that cannot free memory, a failure of the run.
    FREQRESP_STEP_NO_MEMORY = 2,
    // A run over a text in pieces has taken every value of the pieces given
    // so far: give it the next piece (freqresp_next_piece, freqresp_add_piece),
    // then step again.
    FREQRESP_STEP_PIECE = 3
};

// Computes up to max_values more values of the run, appending their lines to
// the output buffer; returns one of the FREQRESP_STEP_ values above.
FREQRESP_EXPORT(freqresp_step) int freqresp_step(size_t max_values);

// The output lines made since the last freqresp_take_output (or the start),
// and their size; the buffer is emptied by the next call to
// freqresp_take_output. The buffer holds at least the lines of max_values
// values when max_values <= freqresp_step_values(), and grows for more (a
// step makes fewer values only when the memory for their lines cannot be
// had).
FREQRESP_EXPORT(freqresp_output) const char* freqresp_output(void);
FREQRESP_EXPORT(freqresp_output_size) size_t freqresp_output_size(void);
FREQRESP_EXPORT(freqresp_take_output) void freqresp_take_output(void);

// The most values whose lines the output buffer holds without growing, and
// the lines each value makes (|N|², |D|² and the gain, in that order).
FREQRESP_EXPORT(freqresp_step_values) size_t freqresp_step_values(void);
FREQRESP_EXPORT(freqresp_lines_per_value) size_t freqresp_lines_per_value(void);

// The message of the failure that ended the run
// ("freqresp: line 3: not a number: \"kHz\"\n"), or "" while none;
// NUL-terminated.
FREQRESP_EXPORT(freqresp_error) const char* freqresp_error(void);

// Bytes of the text consumed so far (for a progress bar), and the exit status
// the console would end with: 0 for a run that ended at the end of the text,
// 1 after a failure.
FREQRESP_EXPORT(freqresp_consumed) size_t freqresp_consumed(void);
FREQRESP_EXPORT(freqresp_status) int freqresp_status(void);

// The circuit of the next runs: the design's, or four component values
// given as texts, each read by the program's own reader as one number
// (white space around it allowed): R1 and R2 in ohm, L in henry and C in
// nanofarad. C in farad is the double nearest to the text's decimal value
// times 10^-9, the text read as if its exponent were 9 less (as if "e-9"
// followed a text without one). The four are taken together or not at all.

// The fields, in the order of freqresp_components.
enum { FREQRESP_R1 = 0, FREQRESP_R2 = 1, FREQRESP_L = 2, FREQRESP_C = 3 };

// What freqresp_component_status returns for a field.
enum {
    FREQRESP_COMPONENT_OK = 0,
    // Not one number: no number, more than one, or other text beside it.
    FREQRESP_COMPONENT_NOT_A_NUMBER = 1,
    // A number too large for a double.
    FREQRESP_COMPONENT_OUT_OF_RANGE = 2,
    // Zero or negative, or so small that it reads as zero.
    FREQRESP_COMPONENT_NOT_POSITIVE = 3
};

// A buffer in the module's memory for the text of field (FREQRESP_R1 ..
// FREQRESP_C) of size bytes, valid until the next call for that field; null
// when the memory cannot be had or field is none of the four.
FREQRESP_EXPORT(freqresp_component_input) char* freqresp_component_input(int field, size_t size);

// Reads the four texts last written to freqresp_component_input's buffers,
// of the given sizes (at most each buffer's). When each is a positive
// finite number, they are the circuit of the runs started from now on and
// the result is 0; otherwise the circuit stays as it was and the result is
// the count of fields refused (see freqresp_component_status).
FREQRESP_EXPORT(freqresp_set_components)
int freqresp_set_components(size_t r1_size, size_t r2_size, size_t l_size, size_t c_size);

// What the last freqresp_set_components found for field: one of the
// FREQRESP_COMPONENT_ values.
FREQRESP_EXPORT(freqresp_component_status) int freqresp_component_status(int field);

// Back to the design's circuit for the runs started from now on.
FREQRESP_EXPORT(freqresp_design_components) void freqresp_design_components(void);

// The circuit of the next runs: its four values (R1, R2 and L as read, C in
// farad), and its five coefficients as the evaluation uses them, in the
// order rcl, rrc, r_sum, den_im_sq, r1; and 1 when the four values are the
// design's, bit for bit, else 0.
FREQRESP_EXPORT(freqresp_components) const double* freqresp_components(void);
FREQRESP_EXPORT(freqresp_coefficients) const double* freqresp_coefficients(void);
FREQRESP_EXPORT(freqresp_components_are_design) int freqresp_components_are_design(void);

// Where the program's gain at frequency_khz, for the circuit of the next
// runs, lies against level, exactly (the extended gain against the double
// level): -1 below, 0 equal, 1 above. For the crossings of a level, found
// by bisection on the exact gains rather than on their printed digits.
FREQRESP_EXPORT(freqresp_compare_gain)
int freqresp_compare_gain(double frequency_khz, double level);

// Where each value's text stands in the run's text, and the value read:
// for the values whose lines were made since the last
// freqresp_take_values (or the start), in order, freqresp_value_count()
// of each. A value's text runs from its start offset (in bytes of the text,
// after the white space before it) to its end offset, which is also where
// the reader stopped after it; the number is the double it was read as.
// The lists are emptied by the next call to freqresp_take_values.
FREQRESP_EXPORT(freqresp_value_starts) const size_t* freqresp_value_starts(void);
FREQRESP_EXPORT(freqresp_value_ends) const size_t* freqresp_value_ends(void);
FREQRESP_EXPORT(freqresp_value_numbers) const double* freqresp_value_numbers(void);
FREQRESP_EXPORT(freqresp_value_count) size_t freqresp_value_count(void);
FREQRESP_EXPORT(freqresp_take_values) void freqresp_take_values(void);

// Where the failed text that ended the run stands: its first byte and the
// byte after it (the next white space or the end of the text), in bytes of
// the text; its line as the message counts it, and its column, from 1, in
// bytes from the last line end before it. The kind of failure: 0 none, 1 a
// text that is not a number, 2 a number out of range, 3 a read error.
FREQRESP_EXPORT(freqresp_failure_start) size_t freqresp_failure_start(void);
FREQRESP_EXPORT(freqresp_failure_end) size_t freqresp_failure_end(void);
FREQRESP_EXPORT(freqresp_failure_line) size_t freqresp_failure_line(void);
FREQRESP_EXPORT(freqresp_failure_column) size_t freqresp_failure_column(void);
FREQRESP_EXPORT(freqresp_failure_kind) int freqresp_failure_kind(void);

#ifdef __cplusplus
}
#endif

#endif  // FREQRESP_PAGE_MODULE_H
