// The export formats of the ledger's transactions: RFC 4180 CSV (csv.hpp), a plain-text
// accounting journal that hledger and ledger both read (journal.hpp) and a beancount file
// (beancount.hpp), each in UTF-8 turned from code page 437 (text.hpp). Each is a
// FormatWriter; make_writer() picks the one of the options. The ledger library
// (ledger/record.hpp) reads the transactions; run.hpp streams them here.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/output.hpp"
#include "ledger/record.hpp"

namespace exporter {

using ledger::Record;
using ledger::RecordView;

enum class Format { csv, journal, beancount };

struct WriteOptions {
    Format format = Format::csv;
    std::string account_prefix = "expenses";
    std::string cash_account = "assets:cash";
    bool declare = false;         // journal: the commodity and account declarations
    bool guard_formulas = false;  // csv: a text cell that would start a formula is shown as text
};

// Writes the records one at a time: start(), then entry() for each record in the order
// they go out, then finish(). A writer remembers only what its format must (the accounts
// seen), so a reader can stream.
class FormatWriter {
public:
    virtual ~FormatWriter() = default;
    // Each appends its text to out.
    virtual void start(Output& out) = 0;
    virtual void entry(const RecordView& r, Output& out) = 0;
    virtual void finish(Output& out) = 0;
    // The same, as texts.
    std::string start();
    std::string entry(const Record& r);
    std::string finish();
};

// The format that --format names ("csv", "journal", "beancount"), if it names one.
std::optional<Format> format_named(std::string_view name);

// The writer of the options' format.
std::unique_ptr<FormatWriter> make_writer(const WriteOptions& options);

// What is wrong with the options for their format, if anything (the accounts that
// beancount cannot name).
std::optional<std::string> options_error(const WriteOptions& options);

// The account prefix as given on the command line when it can head a journal account:
// segments joined by ":", none empty, no blank at either end of one, no two blanks in a
// row, no ";" and no control character, not starting with "(" or "[" (virtual accounts).
std::optional<std::string> valid_account_prefix(std::string_view prefix);

// The records written out whole, in the order given.
std::string write_records(const std::vector<Record>& records, const WriteOptions& options);

}  // namespace exporter
