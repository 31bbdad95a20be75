// A beancount file: the operating currency at the start, one transaction per record in the
// order given, and at the finish the commodity and each account's "open", dated the day of
// its first entry (beancount reads directives in date order, wherever they stand). An
// account's name is a function of the category text alone, whatever the order of the
// records: texts that give one name share the account.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "exporter/formats.hpp"

namespace exporter {

std::unique_ptr<FormatWriter> beancount_writer(const WriteOptions& options);

// What is wrong with the options for beancount, if anything: an account prefix or a cash
// account that beancount_account_name() cannot name.
std::optional<std::string> beancount_options_error(const WriteOptions& options);

// One beancount account name component from a text: its ASCII letters and digits (accented
// letters of code page 437 without their accents), each run a word with its first letter
// upper-cased, the words joined by "-": "office supplies" gives "Office-Supplies". Empty
// when the text holds no letter or digit.
std::string beancount_component(std::string_view cp437);

// An account given on the command line ("expenses", "assets:cash") as a beancount account:
// each segment as a component of its ASCII letters and digits; none when a segment gives
// none or the first is not one of beancount's five account types (Assets, Liabilities,
// Equity, Income, Expenses).
std::optional<std::string> beancount_account_name(std::string_view account);

// A text field as a beancount string: its UTF-8 without blanks (NUL and 255 among them) at
// either end, in double quotes, with backslash and double quote escaped.
std::string beancount_string(std::string_view cp437);

}  // namespace exporter
