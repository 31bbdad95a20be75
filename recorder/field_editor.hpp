// The field editor: reads one answer of the transaction form key by key at a fixed place,
// with its own block cursor, and says how the entry ended. It checks no content; the form
// (entry_form.hpp) completes dates, amounts and abbreviations from what it returns.
#pragma once

#include <string>

#include "screenkit/console.hpp"

namespace recorder {

// How an entry ended.
enum class FieldEnd {
    right_edge,  // the cursor passed column 79, no Backspace pressed
    enter,       // Enter, or any key after the keystroke limit
    escape,
    extended_key,                // arrows, function keys and the other negative codes
    right_edge_after_backspace,  // the cursor passed column 79 after a Backspace
};

// Reads an answer whose first character goes to (row, column + 1). The first
// max_length + 1 keys, Backspaces included, are taken as pressed; the next one acts as
// Enter. Backspace may move the block left of the field start, so the caller keeps
// column - max_length >= 1. Returns how the entry ended; the hardware cursor is never shown.
// A paste types its characters as far as the answer takes them without ending; from a
// line end or other control byte on, the rest of it is dropped. A character that cannot
// be stored (no code page 437 form) is not taken, and kNotTaken says so on the row below
// the field, from column + 1, until the next key. The cells are drawn in the console's palette.
constexpr const char* kNotTaken = " That character cannot be stored ";
FieldEnd edit_field(sk::Console& console, std::string& answer, int row, int column, int max_length);

}  // namespace recorder
