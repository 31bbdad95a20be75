/*
 * Pins the exact text the exporter writes as CSV, journal and Beancount, from records built by
 * hand. Table-driven tests check one cell, description, account or prefix at a time; others
 * compare complete outputs, with line ends and column padding. Records go in by two routes:
 * write_records turns a list into a finished text, while make_writer gives a writer fed one record
 * at a time through entry, with finish returning what can only be written last. Record texts are
 * code page 437 bytes, and the expected output is UTF-8.
 */
#include "exporter/formats.hpp"

#include <gtest/gtest.h>

#include "exporter/beancount.hpp"
#include "exporter/journal.hpp"
#include "exporter/text.hpp"

#include "case_names.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using exporter::Record;

// The year is fixed at 2024, so the expected dates below start with it. The amount is passed as
// text, cents included, not as a number.
Record record(int month, int day, std::string amount, std::string person, std::string item, std::string category) {
    return Record{2024, month, day, std::move(amount), std::move(person), std::move(item), std::move(category)};
}

// Default options mean CSV, in file order and without the guard against formulas.
std::string write_csv(const std::vector<Record>& records) { return exporter::write_records(records, {}); }

// Declarations stay off and the cash account keeps its default, so the output holds entries alone,
// posted against assets:cash.
std::string write_journal(const std::vector<Record>& records, std::string prefix) {
    exporter::WriteOptions o;
    o.format = exporter::Format::journal;
    o.account_prefix = std::move(prefix);
    return exporter::write_records(records, o);
}

TEST(IsoDate, PadsMonthAndDay) {
    EXPECT_EQ(exporter::iso_date(record(3, 5, "1.00", "", "", "")), "2024-03-05");
    // Built without the helper to get a year of three digits, which must be padded to four.
    EXPECT_EQ(exporter::iso_date(Record{987, 12, 31, "1.00", "", "", ""}), "0987-12-31");
}

// ---------------------------------------------------------------------------------------
// CSV

struct CsvCase {
    std::string person;
    // The cell as it must stand in the row, with its quotes and in UTF-8.
    std::string cell;
};

// GoogleTest finds PrintTo through the type of its argument, so it has to stay in the namespace of
// CsvCase. Without it, a failure would show the raw bytes of the struct.
void PrintTo(const CsvCase& c, std::ostream* os) { *os << '"' << c.person << '"'; }

class CsvField : public ::testing::TestWithParam<CsvCase> {};

// A comma or a quote puts the cell in quotes, and each quote inside is doubled: a lone quote
// becomes four, two around the cell and two for the one in it. Semicolons, bars and apostrophes
// need no quoting.
TEST_P(CsvField, IsQuotedWhereNeeded) {
    // The other cells need no quotes, so only the person decides how the row looks.
    const std::string csv = write_csv({record(3, 5, "12.50", GetParam().person, "x", "y")});
    EXPECT_EQ(csv, "date,amount,person,item,category\r\n2024-03-05,12.50," + GetParam().cell + ",x,y\r\n");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvField,
    ::testing::Values(CsvCase{"Office Depot", "Office Depot"},
                      CsvCase{"", ""},
                      CsvCase{"Smith, J.", "\"Smith, J.\""},
                      CsvCase{"Toys \"R\" Us", "\"Toys \"\"R\"\" Us\""},
                      CsvCase{"\"", "\"\"\"\""},
                      CsvCase{"a;b|c'd", "a;b|c'd"},
                      CsvCase{"-5 = @x", "-5 = @x"},
                      CsvCase{"Caf\x82", "Caf\u00e9"}),
    purs_test::case_names([](const CsvCase& c) { return c.person; }));
// clang-format on

TEST(Csv, HasAHeaderRowAndOneRowPerRecordInFileOrder) {
    // December stands before January on purpose: a writer that sorted by date would fail here. The
    // empty item and category of the second record must still leave their commas.
    const std::vector<Record> records = {
        record(12, 31, "-5.00", "Shop", "refund", "home"),
        record(1, 2, "1234567.89", "Bank", "", ""),
    };
    EXPECT_EQ(write_csv(records),
              "date,amount,person,item,category\r\n"
              "2024-12-31,-5.00,Shop,refund,home\r\n"
              "2024-01-02,1234567.89,Bank,,\r\n");
    // The header does not depend on there being a record.
    EXPECT_EQ(write_csv({}), "date,amount,person,item,category\r\n");
}

// ---------------------------------------------------------------------------------------
// Journal

struct DescriptionCase {
    std::string person;
    std::string item;
    std::string description;
};

void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << '"' << c.person << "\" \"" << c.item << '"'; }

class Description : public ::testing::TestWithParam<DescriptionCase> {};

// Person and item are joined by " | " only when both have text. A ";" inside them becomes "," and
// a "|" becomes "/", so the one bar left is the separator. Status marks are dropped and a
// parenthesised code gets square brackets only where the whole description starts: "(unknown)"
// changes as the person, "lunch (2)" after it does not, but "(open" does when there is no person.
TEST_P(Description, SameInHledgerAndLedger) {
    const DescriptionCase& c = GetParam();
    EXPECT_EQ(exporter::journal_description(record(3, 5, "1.00", c.person, c.item, "")), c.description);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Description,
    ::testing::Values(DescriptionCase{"Office Depot", "paper", "Office Depot | paper"},
                      DescriptionCase{"Office Depot", "", "Office Depot"},
                      DescriptionCase{"", "paper", "paper"},
                      DescriptionCase{"", "", ""},
                      // ";" starts a comment in hledger, "|" splits payee and note.
                      DescriptionCase{"Smith; Jones", "a|b", "Smith, Jones | a/b"},
                      // A status mark or a transaction code at the start.
                      DescriptionCase{"*Star", "x", "Star | x"},
                      DescriptionCase{"! * Bang", "", "Bang"},
                      DescriptionCase{"(unknown)", "lunch (2)", "[unknown] | lunch (2)"},
                      DescriptionCase{"", "(open", "[open"},
                      // hledger reads a no-break space as a blank.
                      DescriptionCase{"\xff(a)", "", "[a]"},
                      DescriptionCase{"a\xff", "\xff" "b", "a | b"},
                      DescriptionCase{"Caf\x82", "\x01", "Caf\u00e9 | \u263a"}),
    purs_test::case_names([](const DescriptionCase& c) { return c.person + " " + c.item; }));
// clang-format on

struct AccountCase {
    std::string category;
    std::string account;
};

void PrintTo(const AccountCase& c, std::ostream* os) { *os << '"' << c.category << '"'; }

class Account : public ::testing::TestWithParam<AccountCase> {};

// Runs of blanks, NULs and \xff bytes shrink to one blank, and those at the ends of a part go.
// Empty parts between colons are dropped, so ":a::b :" becomes "a:b"; when nothing is left, the
// record goes to "uncategorised". Parentheses may stay, since the prefix stands before them.
TEST_P(Account, IsTheCategoryUnderThePrefix) {
    EXPECT_EQ(exporter::journal_account("expenses", GetParam().category), GetParam().account);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Account,
    ::testing::Values(AccountCase{"office", "expenses:office"},
                      AccountCase{"", "expenses:uncategorised"},
                      AccountCase{"car repair", "expenses:car repair"},
                      // Two blanks would end the account name.
                      AccountCase{"car  repair", "expenses:car repair"},
                      AccountCase{std::string("a \0 b", 5), "expenses:a b"},
                      AccountCase{"a \xff b\xff", "expenses:a b"},
                      AccountCase{"car:fuel", "expenses:car:fuel"},
                      AccountCase{":a::b :", "expenses:a:b"},
                      AccountCase{":", "expenses:uncategorised"},
                      AccountCase{"a;b", "expenses:a,b"},
                      AccountCase{"(gift)", "expenses:(gift)"},
                      AccountCase{"B\x81" "cher", "expenses:B\u00fccher"}),
    purs_test::case_names([](const AccountCase& c) { return c.category; }));
// clang-format on

class Prefix : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(Prefix, MustHeadAnAccount) {
    // A prefix is either given back unchanged or refused, never mended. That differs from a
    // category: "a::b" is no valid prefix, though the same double colon in a category is merely
    // cleaned up.
    const auto prefix = exporter::valid_account_prefix(GetParam().first);
    EXPECT_EQ(prefix.has_value(), GetParam().second);
    // A failed EXPECT_EQ does not end the test, and the refused prefixes come this way too, so the
    // optional has to be checked before it is read.
    if (prefix) {
        EXPECT_EQ(*prefix, GetParam().first);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Prefix,
                         ::testing::Values(std::pair{"expenses", true}, std::pair{"Expenses:cash book", true},
                                           std::pair{"Ausgaben:Bargeld", true}, std::pair{"", false},
                                           std::pair{"expenses:", false}, std::pair{":expenses", false},
                                           std::pair{"a::b", false}, std::pair{"a  b", false},
                                           std::pair{" a", false}, std::pair{"a ", false},
                                           std::pair{"a;b", false}, std::pair{"a\tb", false},
                                           std::pair{"(virtual)", false}, std::pair{"[virtual]", false}),
    purs_test::case_names([](const std::pair<const char*, bool>& c) { return c.first; }));
// clang-format on

TEST(Journal, PostsEachRecordAgainstCash) {
    // Cash takes the opposite amount so that each entry sums to zero: 12.50 gives $-12.50, and the
    // refund of -5.00 gives $5.00. Zero must not come out as -0.00. The last record has neither
    // person nor item, so its heading is the bare date with no blank after it.
    const std::vector<Record> records = {
        record(3, 5, "12.50", "Office Depot", "paper", "office"),
        record(12, 31, "-5.00", "Shop", "", "home:garden"),
        record(1, 1, "0.00", "", "", ""),
    };
    // clang-format off
    EXPECT_EQ(write_journal(records, "expenses"),
              "2024-03-05 Office Depot | paper\n"
              "    expenses:office                             $12.50\n"
              "    assets:cash                                $-12.50\n"
              "\n"
              "2024-12-31 Shop\n"
              "    expenses:home:garden                        $-5.00\n"
              "    assets:cash                                  $5.00\n"
              "\n"
              "2024-01-01\n"
              "    expenses:uncategorised                       $0.00\n"
              "    assets:cash                                  $0.00\n");
    // clang-format on
    EXPECT_EQ(write_journal({}, "expenses"), "");
}

// A single blank may be part of an account name, so two must always stand before the amount. The
// long account gets exactly two. For cash, 4 columns of indent, 11 of name and 27 blanks make 42;
// an amount too wide to line up on the right starts there and runs on.
TEST(Journal, KeepsTwoBlanksBeforeALongAmountOrAccount) {
    const std::string journal =
        write_journal({record(3, 5, "12345678901234.00", "B\x81ro", "", "a category:with many:levels")},
                      "expenses:household:cash book");
    EXPECT_EQ(journal,
              "2024-03-05 B\u00fcro\n"
              "    expenses:household:cash book:a category:with many:levels  $12345678901234.00\n"
              "    assets:cash" +
                  std::string(27, ' ') + "$-12345678901234.00\n");
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------
// Writer: the new options, record by record

exporter::WriteOptions write_options(exporter::Format format) {
    // All but the format keeps its default, so a test sets only the options it is about.
    exporter::WriteOptions o;
    o.format = format;
    return o;
}

// The commodity and the cash account come first, as every entry uses them. Each category account
// is declared just before the entry that first needs it, so the second "office" record adds no
// line.
TEST(Writer, DeclaredJournalDeclaresEachAccountBeforeItsFirstEntry) {
    exporter::WriteOptions o = write_options(exporter::Format::journal);
    o.declare = true;
    // The cash account is a full name of its own: it does not go under the account prefix.
    o.cash_account = "Assets:Wallet";
    const std::string out =
        exporter::write_records({record(3, 5, "1.00", "a", "", "office"), record(3, 6, "2.00", "b", "", "office"),
                                 record(3, 7, "3.00", "c", "", "car")},
                                o);
    // clang-format off
    EXPECT_EQ(out,
              "commodity $\n"
              "account Assets:Wallet\n"
              "\n"
              "account expenses:office\n"
              "2024-03-05 a\n"
              "    expenses:office                              $1.00\n"
              "    Assets:Wallet                               $-1.00\n"
              "\n"
              "2024-03-06 b\n"
              "    expenses:office                              $2.00\n"
              "    Assets:Wallet                               $-2.00\n"
              "\n"
              "account expenses:car\n"
              "2024-03-07 c\n"
              "    expenses:car                                 $3.00\n"
              "    Assets:Wallet                               $-3.00\n");
    // clang-format on
}

// The earliest day of an account is known only once all records are seen, so the open lines come
// last. Here cash opens on 2 January although the first entry is of 5 March. Beancount orders
// directives by date, so their place in the file does no harm.
TEST(Writer, BeancountOpensEachAccountOnItsEarliestDayAtTheEnd) {
    // "food" and "food  " must share one account. An empty category leaves out the category line.
    // A person without an item still gets an empty second string, because Beancount takes a lone
    // string as the narration, not the payee.
    const std::string out =
        exporter::write_records({record(3, 5, "1.00", "Caf\x82", "tea", "food"), record(1, 2, "-2.00", "", "", ""),
                                 record(2, 1, "3.00", "x", "", "food  ")},
                                write_options(exporter::Format::beancount));
    // clang-format off
    EXPECT_EQ(out,
              "option \"operating_currency\" \"USD\"\n"
              "\n"
              "2024-03-05 * \"Caf\u00e9\" \"tea\"\n"
              "  category: \"food\"\n"
              "  Expenses:Food                                 1.00 USD\n"
              "  Assets:Cash                                  -1.00 USD\n"
              "\n"
              "2024-01-02 * \"\"\n"
              "  Expenses:Uncategorised                       -2.00 USD\n"
              "  Assets:Cash                                   2.00 USD\n"
              "\n"
              "2024-02-01 * \"x\" \"\"\n"
              "  category: \"food\"\n"
              "  Expenses:Food                                 3.00 USD\n"
              "  Assets:Cash                                  -3.00 USD\n"
              "\n"
              "2024-01-02 commodity USD\n"
              "2024-01-02 open Assets:Cash USD\n"
              "2024-02-01 open Expenses:Food USD\n"
              "2024-01-02 open Expenses:Uncategorised USD\n");
    // clang-format on
}

// The account of a category is the same whatever the order of the records and whichever
// others there are: texts that give one name share it, opened once on its first day.
TEST(Writer, BeancountAccountsComeFromTheCategoryTextAlone) {
    const std::vector<std::string> categories = {"Misc", "misc", "Misc", "car repair", "Car-Repair", "cash", "\x01"};
    // The account expected for the category at the same index. Case and the choice of blank or
    // hyphen make no difference. "cash" would give Assets:Cash, which is the cash account itself,
    // so it gets "-2"; "\x01" leaves nothing usable for a name and becomes "Other".
    const std::vector<std::string> accounts = {"Assets:Misc",       "Assets:Misc",   "Assets:Misc", "Assets:Car-Repair",
                                               "Assets:Car-Repair", "Assets:Cash-2", "Assets:Other"};
    for (const bool backwards : {false, true}) {
        exporter::WriteOptions o = write_options(exporter::Format::beancount);
        // Puts the categories under the same root as the cash account, without which "cash" could
        // not clash with it.
        o.account_prefix = "assets";
        // Each direction needs a fresh writer, since a writer remembers the accounts and their
        // first days until finish.
        const std::unique_ptr<exporter::FormatWriter> w = exporter::make_writer(o);
        for (std::size_t n = 0; n < categories.size(); ++n) {
            const std::size_t i = backwards ? categories.size() - 1 - n : n;
            // The day comes from i, not n, so a category keeps its date in both directions. Going
            // backwards, "Misc" is met on days 3, 2 and 1, and the writer has to move its opening
            // day back each time.
            const std::string entry = w->entry(record(3, static_cast<int>(i + 1), "1.00", "", "", categories[i]));
            // The blanks on both sides make the whole name match; without those after it,
            // "Assets:Misc" would also be found in "Assets:Misc-2".
            EXPECT_NE(entry.find("  " + accounts[i] + "  "), std::string::npos) << categories[i] << "\n" << entry;
        }
        const std::string opens = w->finish();
        EXPECT_NE(opens.find("2024-03-01 open Assets:Misc USD\n"), std::string::npos) << opens;
        EXPECT_EQ(opens.find("Misc-2"), std::string::npos) << opens;
        // "car repair" on day 4 and "Car-Repair" on day 5 share this account, so the earlier day
        // counts.
        EXPECT_NE(opens.find("2024-03-04 open Assets:Car-Repair USD\n"), std::string::npos) << opens;
    }
}

TEST(Beancount, ComponentsAndAccountNames) {
    // Words get a capital and are joined by one hyphen, whatever separated them. Letters already
    // in capitals stay so, as in "IBM".
    EXPECT_EQ(exporter::beancount_component("office supplies"), "Office-Supplies");
    EXPECT_EQ(exporter::beancount_component("  IBM pc/2 "), "IBM-Pc-2");
    // The literal is split because "c" is a hex digit and would be read as part of the escape.
    // Accented letters fall back to plain ones, and the sharp s to "Ss".
    EXPECT_EQ(exporter::beancount_component("B\x81"
                                            "cher \xe1"),
              "Bucher-Ss");
    EXPECT_EQ(exporter::beancount_component("4wd"), "4wd");
    // With no letter or digit to keep, the result is empty, not a row of hyphens.
    EXPECT_EQ(exporter::beancount_component("\x01 & \xdb"), "");
    EXPECT_EQ(exporter::beancount_account_name("expenses:cash book"), "Expenses:Cash-Book");
    EXPECT_EQ(exporter::beancount_account_name("Income"), "Income");
    // The first part must be one of Beancount's root accounts, and "spent" is none.
    EXPECT_EQ(exporter::beancount_account_name("spent"), std::nullopt);
    // A part that comes out empty makes the whole name unusable.
    EXPECT_EQ(exporter::beancount_account_name("assets:&"), std::nullopt);
    EXPECT_EQ(exporter::beancount_string("a \"b\" \\c"), "\"a \\\"b\\\" \\\\c\"");
}

// An apostrophe before a leading "=", "+", "-" or "@" makes a spreadsheet take the cell as text.
// Only the very first character counts, so "a=b" and " =x" pass unchanged.
TEST(Csv, GuardedCellsAreTheTextOnesThatStartAFormula) {
    exporter::WriteOptions o;
    o.guard_formulas = true;
    // entry returns the row alone, without the header, so one writer can serve all the checks
    // below.
    const std::unique_ptr<exporter::FormatWriter> w = exporter::make_writer(o);
    // A guarded cell is still quoted as it needs, the quote inside; the amount is no text cell.
    EXPECT_EQ(w->entry(record(3, 5, "-1.00", "=a,b", "-", "@")), "2024-03-05,-1.00,\"'=a,b\",'-,'@\r\n");
    // clang-format off
    const std::pair<std::string, std::string> cells[] = {
        {"=1+2", "'=1+2"}, {"+x", "'+x"}, {"-x", "'-x"}, {"@SUM(A1)", "'@SUM(A1)"}, {"=Caf\x82", "'=Caf\u00e9"},
        {"", ""}, {"a=b", "a=b"}, {" =x", " =x"}, {"'x", "'x"}, {"\x01=", "\u263a="},
        // A tab or a CR of the ledger is its glyph, which starts no formula.
        {"\tx", "\u25cbx"}, {"\rx", "\u266ax"}};
    // clang-format on
    for (const auto& [text, cell] : cells)
        EXPECT_EQ(w->entry(record(3, 5, "1.00", "", "", text)), "2024-03-05,1.00,,," + cell + "\r\n") << text;
}

}  // namespace
