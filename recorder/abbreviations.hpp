// The abbreviations file purslog.brf: one-character codes for the person, item and category
// answers, one record per line ("p p Postmaster"), and new codes defined while answering
// ("x/text"). The form (entry_form.hpp) calls expand_abbreviation after questions 3 to 5.
#pragma once

#include <string>

#include "screenkit/dosfile.hpp"

namespace recorder {

// A one-character answer is replaced by the text of the first record with this field letter
// and that code (the file is read afresh each time; a missing file leaves the answer as
// typed). An answer "x/text" appends the record "letter x text" CR LF and becomes "text";
// NUL, CR, LF and byte 26 in it are written, and kept in the answer, as blanks. Any other
// answer stays as typed. Only a failed write of a definition gives an error; the answer
// becomes its text all the same. A looked-up text may hold CR or LF (from a quoted record):
// the caller makes it file-safe before storing it.
sk::IoResult expand_abbreviation(char field_letter, std::string& answer, const std::string& file);

}  // namespace recorder
