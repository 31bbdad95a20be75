// The person, item and category answers and the abbreviations file: a one-character answer
// is looked up, an answer "x/text" defines the code x. The file's records and how they
// are read and written are the ledger library's (ledger/abbreviations.hpp); the form
// (entry_form.hpp) calls expand_abbreviation after questions 3 to 5.
#pragma once

#include <string>

#include "ledger/file_safety.hpp"

namespace recorder {

// A one-character answer is replaced by the text of the first record with this field letter
// and that code (a missing file leaves the answer as typed). An answer "x/text" appends the
// record and becomes "text"; NUL, CR, LF and byte 26 in it are written, and kept in the
// answer, as blanks. Any other answer stays as typed. A failed or refused definition, or a
// look-up in something that is no regular file, gives an error; a definition's answer
// becomes its text all the same. A looked-up text may hold CR or LF (from a quoted record):
// the caller makes it file-safe before storing it.
ledger::IoResult expand_abbreviation(char field_letter, std::string& answer, const std::string& file,
                                     const ledger::KeepWaiting& keep_waiting = {});

}  // namespace recorder
