// The two export formats of the ledger's transactions: RFC 4180 CSV and a plain-text
// accounting journal that hledger and ledger both read, each in UTF-8 turned from code
// page 437 with the screen kit's glyph table. The ledger library (ledger/record.hpp) reads
// the transactions; run.hpp streams them here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/record.hpp"

namespace exporter {

using ledger::Record;

// Each byte as the glyph the PC shows for it, in UTF-8.
std::string to_utf8(std::string_view cp437);

// "2024-03-05".
std::string iso_date(const Record& r);

// A header row "date,amount,person,item,category", then one row per record; a field is
// quoted when it holds a comma, a quote or a line end; every row ends in CR LF.
std::string write_csv(const std::vector<Record>& records);
constexpr std::string_view kCsvHeader = "date,amount,person,item,category\r\n";
void append_csv_row(std::string& out, const Record& r);

// The account prefix as given on the command line when it can head a journal account:
// segments joined by ":", none empty, no blank at either end of one, no two blanks in a
// row, no ";" and no control character, not starting with "(" or "[" (virtual accounts).
std::optional<std::string> valid_account_prefix(std::string_view prefix);

// The payee line's description: the person, " | " and the item (hledger's payee and note),
// or the one that is not empty. ";" becomes "," and "|" inside a text becomes "/" (both
// are markup there), a no-break space (255) a blank; a leading "*" or "!" (a status mark)
// is dropped and a leading "(...)" (a transaction code) becomes "[...]".
std::string journal_description(const Record& r);

// The category as an account under the prefix: prefix:category, its ":" kept as
// sub-accounts (empty ones dropped), blanks (and no-break spaces) collapsed, ";" as ",";
// prefix:uncategorised
// when empty. The result is UTF-8.
std::string journal_account(std::string_view prefix, std::string_view category);

// One entry per record, in file order, separated by blank lines:
//   2024-03-05 Office Depot | paper
//       expenses:office                        $12.50
//       assets:cash                           $-12.50
std::string write_journal(const std::vector<Record>& records, std::string_view prefix);
// One entry, after a blank line unless it is the first.
void append_journal_entry(std::string& out, const Record& r, std::string_view prefix, bool first);

}  // namespace exporter
