// The plain-text accounting journal that hledger and ledger both read: one entry per
// record, in the order given, separated by blank lines:
//   2024-03-05 Office Depot | paper
//       expenses:office                        $12.50
//       assets:cash                           $-12.50
// With declare: "commodity $" and the cash account at the start, and each category's
// "account" directive just before its first entry (ledger --strict wants them before use).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "exporter/formats.hpp"

namespace exporter {

std::unique_ptr<FormatWriter> journal_writer(const WriteOptions& options);

// The payee line's description: the person, " | " and the item (hledger's payee and note),
// or the one that is not empty. ";" becomes "," and "|" inside a text becomes "/" (both
// are markup there), a no-break space (255) a blank; a leading "*" or "!" (a status mark)
// is dropped and a leading "(...)" (a transaction code) becomes "[...]".
std::string journal_description(const Record& r);

// The category as an account under the prefix: prefix:category, its ":" kept as
// sub-accounts (empty ones dropped), blanks (and no-break spaces) collapsed, ";" as ",";
// prefix:uncategorised when empty. The result is UTF-8.
std::string journal_account(std::string_view prefix, std::string_view category);

}  // namespace exporter
