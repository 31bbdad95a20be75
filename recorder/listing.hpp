// Listing mode: the ledger's record lines page by page under the page header, 20 a page,
// as ledger::LedgerReader reads them. recorder.cpp starts it for any command but NEW.
#pragma once

#include <string>

#include "screenkit/console.hpp"

namespace recorder {

// Pages the record lines and returns after the final prompt has been answered. A ledger that
// is no regular file, or lines hidden after an end mark, are told in a line of their own
// where the records would be. The pages are drawn in the console's palette.
void list_expenses(sk::Console& console, const std::string& expense_file);

}  // namespace recorder
