// --check and --codes on small ledgers and abbreviations files, one fixture for each thing
// the check finds, with the findings expected ("file:line kind: what"), and the code sheet.
#include "report/check.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/run.hpp"
#include "report/writers.hpp"

namespace {

namespace fs = std::filesystem;

// A record line as the recorder writes it (the texts cut to their fields).
std::string line(const std::string& month, int day, const std::string& amount, const std::string& person,
                 const std::string& item, const std::string& category) {
    // The fields go through the ledger's own functions, so a test line has the widths of a real
    // one. A day below 10 gets a blank in front: 2 becomes " 2".
    return ledger::record_line({ledger::month_field(ledger::month_number(month)),
                                ledger::day_field((day < 10 ? " " : "") + std::to_string(day)),
                                ledger::amount_field(amount), ledger::text_field(person, ledger::kPersonWidth),
                                ledger::text_field(item, ledger::kItemWidth),
                                ledger::text_field(category, ledger::kCategoryWidth)});
}

std::string ledger_of(const std::vector<std::string>& lines, int year = 2026) {
    std::string data = ledger::new_ledger_header(year);
    for (const std::string& l : lines) data += l;
    return data;
}

// A folder of its own for each test, the current one while the test runs, so that the
// findings name the files as a user in it would.
class CheckTest : public ::testing::Test {
protected:
    // The old current folder is noted before the change, since TearDown goes back to it. What an
    // earlier run left behind is removed first, so a test does not meet an abbreviations file it
    // did not write.
    void SetUp() override {
        folder_ = fs::path(::testing::TempDir()) /
                  ("check_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        before_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        // Out of the folder first, so that the process is not left standing in one that is gone.
        fs::current_path(before_);
        fs::remove_all(folder_);
    }

    static void write(const std::string& name, const std::string& data) {
        // "other/purslog.dat" needs its folder made; a plain name has an empty parent, for which
        // "." is used.
        fs::create_directories(fs::path(name).parent_path().empty() ? "." : fs::path(name).parent_path());
        // Binary mode keeps "\r\n" and the end mark as they are. The stream is a temporary and
        // closes at the end of this statement, so the data is in the file before a check reads it.
        std::ofstream(name, std::ios::binary) << data;
    }

    // The run's findings as "file:line kind: what".
    std::vector<std::string> findings(std::vector<std::string> files = {"purslog.dat"},
                                      std::vector<std::string> extra = {}) {
        const report::CheckResult result = run(std::move(files), std::move(extra));
        std::vector<std::string> out;
        for (const report::Finding& f : result.findings)
            out.push_back(f.file + ":" + std::to_string(f.line) + " " + f.kind + ": " + f.what);
        return out;
    }

    // Takes the place of the command line: it fills the options, fixes today at 2026-12-25, and
    // gathers the messages in a string for the tests to compare.
    report::CheckResult run(std::vector<std::string> files, std::vector<std::string> extra = {},
                            report::Mode mode = report::Mode::check) {
        report::Options o;
        o.mode = mode;
        o.files = std::move(files);
        for (const std::string& e : extra)
            if (e == "--wrap-year") o.read.wrap_year = true;
        // Cleared first, so that messages_ holds the text of the last run when a test runs the
        // check more than once.
        messages_.clear();
        return report::make_check(o, dos::Date{2026, 12, 25}, [this](const std::string& m) { messages_ += m; });
    }

    std::string messages_;

private:
    fs::path folder_, before_;
};

using Lines = std::vector<std::string>;

TEST_F(CheckTest, ZeroAmountsAndEmptyAnswers) {
    // A zero is judged by its value: ".00" and "-0.00" both count, and 0.01 does not. The empty
    // answers of one record are named together in one finding.
    write("purslog.dat",
          ledger_of({line("Jan", 2, ".00", "Grocer", "milk", "food"), line("Jan", 3, "-0.00", "Baker", "bread", "food"),
                     line("Jan", 4, "0.01", "", "milk", ""), line("Jan", 5, "1.00", "", "", "")}));
    EXPECT_EQ(findings(),
              (Lines{"purslog.dat:7 zero-amount: the amount is $0.00", "purslog.dat:8 zero-amount: the amount is $0.00",
                     "purslog.dat:9 empty: the person and the category are empty",
                     "purslog.dat:10 empty: the person, the item and the category are empty"}));
}

// What the form stores for "12,50", "1e3" and "abc" at the amount: the record keeps the
// text, and every program reads the amount the form showed.
TEST_F(CheckTest, AmountsThatDoNotReadAsTyped) {
    write("purslog.dat", ledger_of({line("Jan", 2, "12,50.00", "Grocer", "milk", "food"),
                                    line("Jan", 3, "abc.00", "Baker", "bread", "food")}));
    EXPECT_EQ(findings(),
              (Lines{"purslog.dat:7 amount: the amount \"12,50.00\" is exported as 12.00, as the recorder showed it "
                     "($12.00)",
                     "purslog.dat:8 amount: the amount \"abc.00\" is exported as 0.00, as the recorder showed it "
                     "($0.00)",
                     "purslog.dat:8 zero-amount: the amount is $0.00"}));
}

TEST_F(CheckTest, SingleLettersNameTheCodesOfTheirQuestion) {
    write("purslog.brf", "p p Postmaster\r\np g Grocer\r\ni s stamps\r\nc z Zoo\r\n");
    write("purslog.dat",
          ledger_of({line("Jan", 2, "1.00", "x", "milk", "z"), line("Jan", 3, "1.00", "Grocer", "q", "food")}));
    // A letter is looked up among the codes of its own question. As z has a category code now, the
    // message gives that code's text in place of a list. The lists are in letter order, g and p,
    // though the file has p first.
    EXPECT_EQ(findings(),
              (Lines{"purslog.dat:7 single-letter: the person is \"x\", a single letter: no person code x was defined "
                     "when it was typed; the person codes are g and p",
                     "purslog.dat:7 single-letter: the category is \"z\", a single letter: no category code z was "
                     "defined when it was typed; z now stands for \"Zoo\"",
                     "purslog.dat:8 single-letter: the item is \"q\", a single letter: no item code q was defined "
                     "when it was typed; the item codes are s"}));
    // The abbreviations file may be missing: the findings still come, and say that it defines no
    // person code where the list would be.
    fs::remove("purslog.brf");
    EXPECT_EQ(findings().front(),
              "purslog.dat:7 single-letter: the person is \"x\", a single letter: no person code x was defined when "
              "it was typed; purslog.brf defines no person code");
}

TEST_F(CheckTest, CodesDefinedAgainAndCodesNoQuestionReads) {
    write("purslog.brf",
          "p g Grocer\r\nc f food\r\np g Grand Hotel\r\nc f food\r\nP x upper case\r\npq\r\n\"p h Hotel, Grand\"\r\n");
    // A ledger without records, so that the findings can come from the codes alone.
    write("purslog.dat", ledger_of({}));
    const report::CheckResult result = run({"purslog.dat"});
    ASSERT_EQ(result.findings.size(), 4u) << messages_;
    EXPECT_EQ(result.findings[0].what,
              "person code g is defined again, as \"Grand Hotel\"; line 1 defines it as \"Grocer\", and the first "
              "one wins: g gives \"Grocer\"");
    // h is taken (line 7); r is the next letter of the text.
    EXPECT_EQ(result.findings[0].advice,
              "To use \"Grand Hotel\", give it a free letter: put r in place of g on this line; or delete the line.");
    EXPECT_EQ(result.findings[0].line, 3u);
    EXPECT_EQ(result.findings[1].what, "category code f is defined again with the same text as on line 2");
    EXPECT_EQ(result.findings[2].line, 5u);
    EXPECT_EQ(result.findings[2].kind, "unread-code");
    EXPECT_EQ(result.findings[3].line, 6u);
}

TEST_F(CheckTest, AnswersThatFillTheirField) {
    write("purslog.brf", "i d dish detergents\r\n");
    write("purslog.dat",
          ledger_of({line("Jan", 2, "3.49", "Grocer", "washing powder", ""),           // the 14th key ended the item
                     line("Jan", 3, "3.49", "Baker", "dish detergents", ""),           // the code's text, cut
                     line("Jan", 4, "3.49", "The Twenty-Four Letter Co", "", "soap"),  // person then item
                     line("Jan", 5, "3.49", "Shop", "soap", "householdxyz")}));
    EXPECT_EQ(findings(),
              (Lines{"purslog.dat:7 full-field: the item \"washing powd\" fills all 12 characters of its field and "
                     "may have been cut; the category after it is empty: after 13 characters the next key ends the "
                     "item, and the Enter typed for it ended the category",
                     "purslog.dat:8 empty: the category is empty",
                     "purslog.dat:9 full-field: the person \"The Twenty-Four Letter C\" fills all 24 characters of "
                     "its field and may have been cut; the item after it is empty: after 25 characters the next key "
                     "ends the person, and the Enter typed for it ended the item",
                     "purslog.dat:10 full-field: the category \"householdxyz\" fills all 12 characters of its field "
                     "and may have been cut",
                     "purslog.brf:1 long-code: item code d stands for \"dish detergents\", and a record keeps 12 "
                     "characters of the item: \"dish deterge\""}));
}

TEST_F(CheckTest, TheSameTransactionTwiceOnADay) {
    write("purslog.brf", "p g Grocer\r\ni m milk\r\nc f food\r\n");  // no finding of texts typed often
    write("purslog.dat", ledger_of({line("Mar", 5, "12.50", "Grocer", "milk", "food"),
                                    line("Mar", 5, "12.50", "Grocer", "milk", "drink"),  // not the same
                                    line("Mar", 6, "12.50", "Grocer", "milk", "food"),   // another day
                                    line("Mar", 5, "12.50", "Grocer", "milk", "food")}));
    write("other/purslog.brf", "p g Grocer\r\ni m milk\r\nc f food\r\n");
    write("other/purslog.dat", ledger_of({line("Mar", 5, "12.50", "Grocer", "milk", "food")}));
    EXPECT_EQ(findings(),
              (Lines{"purslog.dat:10 same-transaction: the same date, amount, person, item and category as line 7"}));
    // Across two files that share an abbreviations file.
    write("copy.dat", ledger_of({line("Mar", 5, "12.50", "Grocer", "milk", "food")}));
    // Within one file the finding names just the earlier line; across two it names the file as
    // well.
    EXPECT_EQ(findings({"purslog.dat", "copy.dat"}).back(),
              "copy.dat:7 same-transaction: the same date, amount, person, item and category as purslog.dat:7");
    // Not across files with abbreviations files of their own.
    EXPECT_EQ(findings({"purslog.dat", "other/purslog.dat"}).size(), 1u);
}

TEST_F(CheckTest, TextsTypedOftenGetAFreeLetter) {
    write("purslog.brf", "p c Corner Shop\r\nc f food\r\n");
    std::vector<std::string> lines;
    for (int day = 1; day <= 4; ++day) lines.push_back(line("Jan", day, "1.00", "Corner Grocer", "milk", "food"));
    for (int day = 5; day <= 7; ++day) lines.push_back(line("Jan", day, "1.00", "Cafe Roma", "coffee", "food"));
    lines.push_back(line("Jan", 8, "1.00", "Baker", "bread", "food"));
    lines.push_back(line("Jan", 9, "1.00", "Baker", "bread", "food"));
    write("purslog.dat", ledger_of(lines));
    const report::CheckResult result = run({"purslog.dat"});
    std::vector<std::string> got;
    // Findings on persons come before those on items, so the line numbers run 7, 11, 7, 11 and do
    // not simply rise.
    for (const report::Finding& f : result.findings)
        got.push_back(std::to_string(f.line) + " " + f.what + " / " + f.advice);
    // c is taken: o for Corner Grocer; then a (c and o taken) for Cafe Roma; milk and
    // coffee are items, with letters of their own. food has a code; Baker is typed twice.
    EXPECT_EQ(got, (Lines{"7 the person \"Corner Grocer\" is typed out in full 4 times (first on this line), and no "
                          "code stands for it / Answer o/Corner Grocer once to make o its code, and o from then on.",
                          "11 the person \"Cafe Roma\" is typed out in full 3 times (first on this line), and no code "
                          "stands for it / Answer a/Cafe Roma once to make a its code, and a from then on.",
                          "7 the item \"milk\" is typed out in full 4 times (first on this line), and no code stands "
                          "for it / Answer m/milk once to make m its code, and m from then on.",
                          "11 the item \"coffee\" is typed out in full 3 times (first on this line), and no code "
                          "stands for it / Answer c/coffee once to make c its code, and c from then on."}));
}

// Months that go back: a late receipt keeps its year, a step from Nov or Dec to Jan or Feb
// is a new year; records after today; lines that are no transactions, and after an end mark.
TEST_F(CheckTest, WhatTheReadingSaysAboutDates) {
    write("purslog.dat",
          ledger_of({line("Apr", 1, "1.00", "Grocer", "milk", "food"), line("Feb", 10, "2.00", "Baker", "bun", "fee"),
                     line("Dec", 20, "3.00", "Shop", "gift", "fun"), line("Jan", 2, "4.00", "Cafe", "tea", "food"),
                     "not a record line\r\n", "\x1a", line("Jan", 3, "5.00", "Cafe", "tea", "food")}));
    const Lines plain = findings();
    EXPECT_EQ(plain,
              (Lines{"purslog.dat:8 late-receipt: a late receipt (Feb after Apr): dated 2026-02-10, in the year of the "
                     "records around it",
                     "purslog.dat:10 new-year: the months go back from Dec to Jan, as at a new year; this and later "
                     "records are dated in 2026 all the same (--wrap-year dates them in 2027)",
                     "purslog.dat:11 not-a-transaction: not a transaction: cut short: 17 characters, where a record "
                     "line has 80",
                     "purslog.dat:12 hidden-lines: the lines from here on follow an end mark (Ctrl-Z) and are not "
                     "read"}));
    const Lines wrapped = findings({"purslog.dat"}, {"--wrap-year"});
    // The late receipt is dated alike with and without the option: going back from Apr to Feb is
    // not taken for a new year.
    EXPECT_EQ(wrapped[0], plain[0]);
    EXPECT_EQ(wrapped[1],
              "purslog.dat:10 new-year: the months go back from Dec to Jan, as at a new year; this and later records "
              "are dated in 2027");
    // Dated in 2027, the record of Jan 2 is eight days after today. Dated in 2026 it is not, so
    // the plain run has no such finding.
    EXPECT_EQ(wrapped[2], "purslog.dat:10 after-today: dated 2027-01-02, after today (2026-12-25)");
    // No purslog.brf was written for this test, and its absence brings no message.
    EXPECT_EQ(messages_, "");
}

TEST_F(CheckTest, ACleanLedgerHasNoFindings) {
    write("purslog.brf", "p g Grocer\r\n");
    write("purslog.dat", ledger_of({line("Jan", 2, "1.00", "Grocer", "milk", "food")}));
    const report::CheckResult result = run({"purslog.dat"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.findings.empty());
    // An empty list still gives a line of text, so the user sees that the check ran.
    EXPECT_EQ(report::check_text(result.findings), "No findings.\n");
}

TEST_F(CheckTest, FilesThatCannotBeReadFailTheRun) {
    EXPECT_EQ(run({"missing.dat"}).status, 1);
    EXPECT_EQ(messages_, "pursreport: missing.dat: No such file or directory\n");
    write("purslog.dat", ledger_of({}));
    // A folder of that name exists but cannot be read as a file. Unlike a missing abbreviations
    // file, this fails the run.
    fs::create_directory("purslog.brf");
    EXPECT_EQ(run({"purslog.dat"}).status, 1);
    EXPECT_NE(messages_.find("pursreport: purslog.brf: "), std::string::npos) << messages_;
}

TEST_F(CheckTest, TextAndCsvOfTheFindings) {
    // The findings are made by hand, so no ledger is needed. With "purslog.brf:2: " before it the
    // second text has 15 + 30 + 1 + 60 = 106 characters, too many for 80 columns, so it is broken
    // at its blank and the rest is set in by four.
    const std::vector<report::Finding> found = {
        {"purslog.dat", 9, "zero-amount", "the amount is $0.00", "Write the amount, or delete the line."},
        {"purslog.brf", 2, "code-again", std::string(30, 'x') + " " + std::string(60, 'y'), "Delete, \"this\" line."}};
    EXPECT_EQ(report::check_text(found),
              "purslog.dat:9: the amount is $0.00\n"
              "    Write the amount, or delete the line.\n"
              "purslog.brf:2: " +
                  std::string(30, 'x') + "\n    " + std::string(60, 'y') +
                  "\n    Delete, \"this\" line.\n2 findings.\n");
    // CSV keeps the long text in one piece. The advice fields have a comma in them and are quoted;
    // the texts without one stay bare.
    EXPECT_EQ(report::check_csv(found),
              "file,line,kind,finding,advice\r\n"
              "purslog.dat,9,zero-amount,the amount is $0.00,\"Write the amount, or delete "
              "the line.\"\r\n"
              "purslog.brf,2,code-again," +
                  std::string(30, 'x') + " " + std::string(60, 'y') + ",\"Delete, \"\"this\"\" line.\"\r\n");
}

TEST_F(CheckTest, TheCodeSheet) {
    write("purslog.brf", "p p Postmaster\r\np g Grocer\r\np g Grand Hotel\r\ni s stamps\r\nX y z\r\n");
    write("purslog.dat", ledger_of({line("Jan", 2, "1.00", "Grocer", "stamps", "food"),
                                    line("Jan", 3, "1.00", "Grocer", "milk", "food")}));
    const report::CheckResult result = run({"purslog.dat"}, {}, report::Mode::codes);
    // Codes go in letter order. The free row lists the unused letters of both cases: 50 for the
    // person, 51 for the item and all 52 for the category. The number at its end is the sum of the
    // uses above it, 2 + 0 for the person. Milk has no code, so its record adds nothing to the
    // item's uses.
    EXPECT_EQ(report::text_report(result.codes),
              "Codes of purslog.brf\n"
              "Uses: how many transactions of purslog.dat hold the code's text.\n"
              "Line 3 defines person code g again; line 2 comes first and wins.\n"
              "Line 5 is read by no question: \"X y z\".\n"
              "\n"
              "Person paid (p)\n"
              "Code  Text                                                Uses\n"
              "g     Grocer                                                 2\n"
              "p     Postmaster                                             0\n"
              "--------------------------------------------------------------\n"
              "free  abcdefhijklmnoqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ     2\n"
              "\n"
              "Item (i)\n"
              "Code  Text                                                 Uses\n"
              "s     stamps                                                  1\n"
              "---------------------------------------------------------------\n"
              "free  abcdefghijklmnopqrtuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ     1\n"
              "\n"
              "Category (c)\n"
              "Code  Text                                                  Uses\n"
              "----------------------------------------------------------------\n"
              "free  abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ     0\n");
}

}  // namespace
