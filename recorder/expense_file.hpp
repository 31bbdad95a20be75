// The expense file purslog.dat: six header lines, then one record line per accepted
// transaction. Owns the append of a record, listing mode and the new-year rewrite; the
// entry form (entry_form.hpp) builds the fields it appends.
#pragma once

#include <string>

#include "screenkit/console.hpp"
#include "screenkit/dosfile.hpp"

namespace recorder {

// The six fields of a record line, each already at its width.
struct RecordFields {
    std::string month, day, amount, person, item, category;
};

// Adds the record line (the six fields back to back, then CR LF) at the end of the file,
// over a final byte 26. A missing or empty file first gets the six header lines of a new
// ledger, with the year of today ("mm-dd-yyyy"), so that listing and the new year never
// take records for the header. Synced to disk before it returns.
sk::IoResult append_record(const std::string& expense_file, const RecordFields& fields, const std::string& today);

// The six header lines (each with CR LF) of a ledger that the recorder starts itself.
std::string new_ledger_header(const std::string& today);

// Pages the record lines under the page header, 20 a page, and returns after the final
// prompt has been answered.
void list_expenses(sk::Console& console, const std::string& expense_file, int colour_flag);

// Cuts the file back to its six header lines and writes the year of today ("mm-dd-yyyy")
// into characters 18 to 21 of the first. The old file stays whole when this fails.
sk::IoResult new_year_rewrite(const std::string& expense_file, const std::string& today);

}  // namespace recorder
