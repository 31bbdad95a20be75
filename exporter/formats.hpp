// The export formats of the ledger's transactions: RFC 4180 CSV, a plain-text accounting
// journal that hledger and ledger both read, and a beancount file, each in UTF-8 turned from
// code page 437 with the screen kit's glyph table. The ledger library (ledger/record.hpp)
// reads the transactions; run.hpp streams them here.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/record.hpp"

namespace exporter {

using ledger::Record;

enum class Format { csv, journal, beancount };

// Each byte as the glyph the PC shows for it, in UTF-8.
std::string to_utf8(std::string_view cp437);

// "2024-03-05".
std::string iso_date(const Record& r);
// The same at text, which has room for kIsoDateRoom bytes; returns its end.
constexpr std::size_t kIsoDateRoom = 40;  // a date of any year the ints can hold
char* put_iso_date(char* text, const Record& r);

// A header row "date,amount,person,item,category", then one row per record; a field is
// quoted when it holds a comma, a quote or a line end; every row ends in CR LF.
std::string write_csv(const std::vector<Record>& records);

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

// A CSV text cell that a spreadsheet would run as a formula (one starting with =, +, -, @,
// a tab or a CR) with a single quote in front, so that it shows as the text it is.
std::string guarded_cell(std::string_view utf8);

// One beancount account name component from a text: its ASCII letters and digits (accented
// letters of code page 437 without their accents), each run a word with its first letter
// upper-cased, the words joined by "-": "office supplies" gives "Office-Supplies". Empty
// when the text holds no letter or digit.
std::string beancount_component(std::string_view cp437);

// An account given on the command line ("expenses", "assets:cash") as a beancount account:
// each segment as a component of its ASCII letters and digits; empty when a segment gives none or the first is not one of
// beancount's five account types (Assets, Liabilities, Equity, Income, Expenses).
std::optional<std::string> beancount_account_name(std::string_view account);

// A text as a beancount string: in double quotes, with backslash and double quote escaped.
std::string beancount_string(std::string_view utf8);

struct WriteOptions {
    Format format = Format::csv;
    std::string account_prefix = "expenses";
    std::string cash_account = "assets:cash";
    bool declare = false;         // journal: the commodity and account declarations
    bool guard_formulas = false;  // csv: guarded_cell for the text cells
};

// Writes the records one at a time: start(), then entry() for each record in the order
// they go out, then finish(). It remembers only the accounts seen, so a reader can stream.
//   journal with declare: "commodity $" and the cash account at the start, each category's
//     "account" directive just before its first entry (ledger --strict wants them before use);
//   beancount: the operating currency at the start; the commodity and each account's "open",
//     dated the day of its first entry, at the finish (beancount reads directives in date
//     order, wherever they stand). An account's name is a function of the category text
//     alone, whatever the order of the records: texts that give one name share the account.
class Writer {
public:
    explicit Writer(WriteOptions options);
    // Each appends its text to out.
    void start(std::string& out);
    void entry(const Record& r, std::string& out);
    void finish(std::string& out);
    // The same, as texts.
    std::string start() {
        return text([&](std::string& out) { start(out); });
    }
    std::string entry(const Record& r) {
        return text([&](std::string& out) { entry(r, out); });
    }
    std::string finish() {
        return text([&](std::string& out) { finish(out); });
    }

private:
    template <typename F>
    static std::string text(F f) {
        std::string out;
        f(out);
        return out;
    }
    std::string start_text();
    // The record's category account, opened on its date if that is the earliest yet.
    const std::string& beancount_account(const Record& r);

    WriteOptions options_;
    std::string cash_;  // in the format's own spelling
    bool first_ = true;
    std::size_t prefix_width_ = 0, cash_width_ = 0;    // in code points, for lining up the amounts
    std::set<std::string, std::less<>> declared_;      // journal accounts declared so far
    std::map<std::string, std::size_t> beancount_of_;  // beancount account -> index in opens_
    struct Open {
        std::string account;
        std::string date;  // the earliest of its entries
    };
    std::vector<Open> opens_;  // in the order of first use
    std::string first_date_;   // the earliest of all entries
};

}  // namespace exporter
