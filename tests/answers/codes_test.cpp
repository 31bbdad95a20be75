#include "answers/codes.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"
#include "recorder/recorder_fixture.hpp"
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kExample = "p p Postmaster\r\ni s stamps\r\nc c computer\r\nc o office\r\n";

class Abbreviations : public purs_test::RecorderFixture {
protected:
    // The answer after expansion with field letter, as the form would see it.
    std::string expand(char letter, std::string answer) {
        ledger::IoResult r = answers::expand_abbreviation(letter, answer, abbreviations_file_);
        EXPECT_TRUE(r.ok()) << r.message();
        return answer;
    }
};

struct ExpandCase {
    char letter;
    const char* typed;
    const char* afterwards;
    const char* appended;  // what the file gains
};

void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.letter << " \"" << c.typed << '"'; }

class WorkedResults : public Abbreviations, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(WorkedResults, ExpandsOrDefines) {
    const ExpandCase& c = GetParam();
    purs_test::put(abbreviations_file_, kExample);
    EXPECT_EQ(expand(c.letter, c.typed), c.afterwards);
    EXPECT_EQ(purs_test::bytes(abbreviations_file_), kExample + c.appended);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ExampleFile, WorkedResults,
    ::testing::Values(
        ExpandCase{'p', "p", "Postmaster", ""},
        ExpandCase{'i', "s", "stamps", ""},
        ExpandCase{'i', "p", "p", ""},
        ExpandCase{'c', "O", "O", ""},
        ExpandCase{'c', "M/Main Street", "Main Street", "c M Main Street\r\n"},
        ExpandCase{'p', "Smith", "Smith", ""},
        ExpandCase{'p', "ab/c", "ab/c", ""},
        ExpandCase{'P', "p", "p", ""},  // letter case counts
        ExpandCase{'p', "", "", ""},
        ExpandCase{'c', "x/", "", "c x \r\n"},
        ExpandCase{'c', "a/b/c", "b/c", "c a b/c\r\n"},
        // A comma would cut the record: it is written in quotes, and reads back whole.
        ExpandCase{'p', "x/Smith, John", "Smith, John", "\"p x Smith, John\"\r\n"},
        ExpandCase{'i', "//x", "//x", ""},  // the first "/" is not the second character
        ExpandCase{'i', "a//x", "/x", "i a /x\r\n"}),
    purs_test::case_names([](const ExpandCase& c) { return std::string(1, c.letter) + " " + c.typed; }));
// clang-format on

// How records are read: leading blanks, commas, the three line ends, quotes, byte 26.
struct ReadCase {
    const char* name;
    std::string file;
    char letter;
    char code;
    const char* found;  // the answer afterwards
};

class Reading : public Abbreviations, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Reading, FindsTheFirstMatch) {
    const ReadCase& c = GetParam();
    purs_test::put(abbreviations_file_, c.file);
    EXPECT_EQ(expand(c.letter, std::string(1, c.code)), c.found) << c.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Records, Reading,
    ::testing::Values(
        ReadCase{"leading blanks", "i s stamps\r\n  p p Postmaster\r\n", 'p', 'p', "Postmaster"},
        ReadCase{"blank code", "p   nobody\r\n", 'p', ' ', "nobody"},
        ReadCase{"digit code", "p 7 Seven-Eleven\r\n", 'p', '7', "Seven-Eleven"},
        ReadCase{"separators not examined", "pxqyQueen\r\n", 'p', 'q', "Queen"},
        ReadCase{"trailing blanks kept", "p p Post  \r\n", 'p', 'p', "Post  "},
        ReadCase{"comma cuts the line", "p x Smith, John\r\n", 'p', 'x', "Smith"},
        ReadCase{"after the comma a record", "i s stamps, p j John\r\n", 'p', 'j', "John"},
        ReadCase{"lone LF", "i s stamps\np p Postmaster\n", 'p', 'p', "Postmaster"},
        ReadCase{"lone CR", "i s stamps\rp p Postmaster\r", 'p', 'p', "Postmaster"},
        ReadCase{"empty lines", "\r\n\r\n\n\rp p Postmaster", 'p', 'p', "Postmaster"},
        ReadCase{"no final line end", "i s stamps\r\np p Postmaster", 'p', 'p', "Postmaster"},
        ReadCase{"first match wins", "p p Postmaster\r\np p Pizzeria\r\n", 'p', 'p', "Postmaster"},
        ReadCase{"short record never matches", "p\r\npp\r\np p Post\r\n", 'p', 'p', "Post"},
        ReadCase{"short match gives empty", "p p \r\np p Post\r\n", 'p', 'p', ""},
        ReadCase{"three characters", "p p\r\n", 'p', 'p', ""},
        ReadCase{"quoted with commas", "\"p s Smith, John\"\r\n", 'p', 's', "Smith, John"},
        ReadCase{"quoted, blanks and comma after", "\"i s a\"  ,p p Post\r\n", 'p', 'p', "Post"},
        ReadCase{"quoted, line end after", "\"i s a\"  \r\np p Post\r\n", 'p', 'p', "Post"},
        ReadCase{"quoted, text after", "\"i s a\"p p Post\r\n", 'p', 'p', "Post"},
        ReadCase{"quoted over a line end", "\"p s one\r\ntwo\"\r\n", 'p', 's', "one\r\ntwo"},
        ReadCase{"unclosed quote", "\"p s open\r\np p Post\r\n", 'p', 'p', "p"},
        ReadCase{"byte 26 ends the file", std::string("i s stamps\r\n\x1Ap p Post\r\n"), 'p', 'p', "p"},
        ReadCase{"byte 26 ends a record", std::string("p p Post\x1Aoffice\r\n"), 'p', 'p', "Post"},
        ReadCase{"empty file", "", 'p', 'p', "p"}),
    purs_test::case_names([](const ReadCase& c) { return c.name; }));
// clang-format on

TEST_F(Abbreviations, MissingFileLeavesTheAnswerAsTyped) {
    EXPECT_EQ(expand('p', "p"), "p");
    EXPECT_FALSE(fs::exists(abbreviations_file_));
    std::string answer = "p";
    EXPECT_TRUE(answers::expand_abbreviation('p', answer, (dir_ / "none" / "purslog.brf").string()).ok());
    EXPECT_EQ(answer, "p");
}

TEST_F(Abbreviations, DefinitionCreatesAMissingFile) {
    EXPECT_EQ(expand('i', "s/stamps"), "stamps");
    EXPECT_EQ(purs_test::bytes(abbreviations_file_), "i s stamps\r\n");
    EXPECT_EQ(expand('i', "s"), "stamps");
}

TEST_F(Abbreviations, DefinitionGoesOverAFinalEndMark) {
    purs_test::put(abbreviations_file_, "i s stamps\r\n\x1A");
    EXPECT_EQ(expand('p', "p/Postmaster"), "Postmaster");
    EXPECT_EQ(purs_test::bytes(abbreviations_file_), "i s stamps\r\np p Postmaster\r\n");
    EXPECT_EQ(expand('p', "p"), "Postmaster");
}

TEST_F(Abbreviations, DefinitionAfterALastLineWithoutLineEndGoesOnANewLine) {
    purs_test::put(abbreviations_file_, "i s stamps");  // no line end, no end mark
    EXPECT_EQ(expand('c', "o/office"), "office");
    EXPECT_EQ(purs_test::bytes(abbreviations_file_), "i s stamps\r\nc o office\r\n");
    EXPECT_EQ(expand('i', "s"), "stamps");
    EXPECT_EQ(expand('c', "o"), "office");
}

TEST_F(Abbreviations, SecondDefinitionIsWrittenButNeverFound) {
    purs_test::put(abbreviations_file_, kExample);
    EXPECT_EQ(expand('p', "x/First"), "First");
    EXPECT_EQ(expand('p', "x/Second"), "Second");
    EXPECT_EQ(purs_test::bytes(abbreviations_file_), kExample + "p x First\r\np x Second\r\n");
    EXPECT_EQ(expand('p', "x"), "First");
}

TEST_F(Abbreviations, EachLookUpReadsTheFileAfresh) {
    purs_test::put(abbreviations_file_, kExample);
    EXPECT_EQ(expand('p', "z"), "z");
    purs_test::put(abbreviations_file_, kExample + "p z Zoo\r\n");  // changed by an editor between look-ups
    EXPECT_EQ(expand('p', "z"), "Zoo");
}

// Bytes that end a line, end the data or are no text are written as blanks, and the
// answer is what was written.
TEST_F(Abbreviations, DefinitionWritesNoByteThatBreaksTheFile) {
    purs_test::put(abbreviations_file_, kExample);
    EXPECT_EQ(expand('p', std::string("x/a\rb\nc\x1A"
                                      "d\0e",
                                      11)),
              "a b c d e");
    EXPECT_EQ(expand('p', std::string("\n/Line feed")), "Line feed");
    EXPECT_EQ(expand('p', std::string("\x1A/End")), "End");
    EXPECT_EQ(purs_test::bytes(abbreviations_file_), kExample + "p x a b c d e\r\np   Line feed\r\np   End\r\n");
    EXPECT_EQ(expand('p', "x"), "a b c d e");
}

TEST_F(Abbreviations, FailedDefinitionIsReportedAndStillGivesTheText) {
    std::string answer = "x/Text";
    ledger::IoResult r = answers::expand_abbreviation('p', answer, (dir_ / "none" / "purslog.brf").string());
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, ENOENT);
    EXPECT_EQ(answer, "Text");

    fs::create_directory(abbreviations_file_);  // a directory where the file should be
    answer = "x/Text";
    r = answers::expand_abbreviation('p', answer, abbreviations_file_);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(answer, "Text");
    EXPECT_TRUE(fs::is_directory(abbreviations_file_));
    answer = "x";  // a look-up there stays silent
    EXPECT_TRUE(answers::expand_abbreviation('p', answer, abbreviations_file_).ok());
    EXPECT_EQ(answer, "x");
}

// Commas and double quotes in a definition: each reads back as typed, and every definition
// after it still works. A text with both cannot be stored; it is refused before anything is
// written.
struct QuoteCase {
    const char* typed;
    const char* line;  // what the file gains; "" when refused
};

void PrintTo(const QuoteCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class CommasAndQuotes : public Abbreviations, public ::testing::WithParamInterface<QuoteCase> {};

TEST_P(CommasAndQuotes, ReadBackAsTyped) {
    const QuoteCase& c = GetParam();
    purs_test::put(abbreviations_file_, kExample);
    std::string answer = c.typed;
    const ledger::IoResult r = answers::expand_abbreviation('p', answer, abbreviations_file_);
    const std::string text = std::string(c.typed).substr(2);
    EXPECT_EQ(answer, text);
    EXPECT_EQ(r.ok(), *c.line != '\0') << r.message();
    if (!r.ok()) {
        EXPECT_EQ(r.error, ledger::kCannotStore);
    }
    EXPECT_EQ(expand('i', "z/later"), "later");
    EXPECT_EQ(purs_test::bytes(abbreviations_file_), kExample + c.line + "i z later\r\n");
    if (r.ok()) {
        EXPECT_EQ(expand('p', std::string(1, c.typed[0])), text);
    }
    EXPECT_EQ(expand('i', "z"), "later");
    EXPECT_EQ(expand('c', "o"), "office");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Definitions, CommasAndQuotes,
    ::testing::Values(QuoteCase{"q/x,\"y", ""},
                      QuoteCase{"q/x,", "\"p q x,\"\r\n"},
                      QuoteCase{"q/,", "\"p q ,\"\r\n"},
                      QuoteCase{"q/\"y", "p q \"y\r\n"},
                      QuoteCase{"q/Toys \"R\" Us", "p q Toys \"R\" Us\r\n"},
                      QuoteCase{"q/\"", "p q \"\r\n"},
                      QuoteCase{",/comma code", "\"p , comma code\"\r\n"},
                      QuoteCase{"\"/quote code", "p \" quote code\r\n"},
                      QuoteCase{",/a \"b\"", ""},
                      QuoteCase{"\"/a, b", ""}),
    purs_test::case_names([](const QuoteCase& c) { return c.typed; }));
// clang-format on

// A file whose last record opens a quote that nothing closes (an earlier version wrote
// "q/x,\"y" as it was typed; an editor can leave one): the quote is closed first, so that
// the open record reads as before and every definition after it is found.
struct OpenQuoteCase {
    const char* name;
    std::string file;
    std::string open_text;  // what the open record's code gives, before and after
    std::string closed;     // the file's bytes before the new record
};

class OpenQuote : public Abbreviations, public ::testing::WithParamInterface<OpenQuoteCase> {};

TEST_P(OpenQuote, ClosedBeforeTheNextDefinition) {
    const OpenQuoteCase& c = GetParam();
    purs_test::put(abbreviations_file_, c.file);
    EXPECT_EQ(expand('p', "y"), c.open_text);
    EXPECT_EQ(expand('i', "z/later"), "later");
    EXPECT_EQ(purs_test::bytes(abbreviations_file_),
              c.closed + "i z later\r\n" + c.file.substr(std::min(c.file.find('\x1a'), c.file.size())));
    EXPECT_EQ(expand('i', "z"), "later");
    EXPECT_EQ(expand('p', "y"), c.open_text);
    EXPECT_EQ(expand('c', "w/more"), "more");
    EXPECT_EQ(expand('c', "w"), "more");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, OpenQuote,
    ::testing::Values(
        OpenQuoteCase{"WrittenByAnOldVersion", "p q x,\"p y q\r\n", "q\r\n", "p q x,\"p y q\r\n\"\r\n"},
        OpenQuoteCase{"NoLineEnd", "c c computer\r\n\"p y open", "open", "c c computer\r\n\"p y open\"\r\n"},
        OpenQuoteCase{"BeforeAnEndMark", "\"p y a, b\x1a" "after\r\n", "a, b", "\"p y a, b\"\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Quoted records that are closed are left as they are.
TEST_F(Abbreviations, ClosedQuotesGetNothingMore) {
    purs_test::put(abbreviations_file_, "\"p a 1, 2\"\r\n\"p b 3\"");
    EXPECT_EQ(expand('p', "c/4"), "4");
    EXPECT_EQ(purs_test::bytes(abbreviations_file_), "\"p a 1, 2\"\r\n\"p b 3\"\r\np c 4\r\n");
    EXPECT_EQ(expand('p', "b"), "3");
    EXPECT_EQ(expand('p', "c"), "4");
}

// ---- the look-ups of one transaction ----

TEST_F(Abbreviations, OneTransactionReadsTheFileOnceAndTheNextReadsItAgain) {
    purs_test::put(abbreviations_file_, kExample);
    answers::TransactionCodes codes(abbreviations_file_);
    std::string person = "p", item = "z", category = "o";
    ASSERT_TRUE(codes.expand('p', person).ok());
    // Another program adds a code while the transaction is answered.
    const std::string changed = kExample + "i z zebra\r\n";
    purs_test::put(abbreviations_file_, changed);
    ASSERT_TRUE(codes.expand('i', item).ok());
    ASSERT_TRUE(codes.expand('c', category).ok());
    EXPECT_EQ(person + "|" + item + "|" + category, "Postmaster|z|office");
    EXPECT_EQ(codes.bytes_read(), kExample.size());

    codes.start_over();
    item = "z";
    ASSERT_TRUE(codes.expand('i', item).ok());
    EXPECT_EQ(item, "zebra");
    EXPECT_EQ(codes.bytes_read(), kExample.size() + changed.size());
}

// The answers of a transaction through TransactionCodes, and through expand_abbreviation on
// a copy of the file, which reads it afresh for each answer: the same answer, result and
// file at every step.
struct TransactionCase {
    const char* name;
    std::optional<std::string> file;  // none: missing
    std::vector<std::pair<char, std::string>> answers;
};

class OneTransaction : public Abbreviations, public ::testing::WithParamInterface<TransactionCase> {};

TEST_P(OneTransaction, GivesWhatReadingAfreshGives) {
    const TransactionCase& c = GetParam();
    const std::string afresh = (dir_ / "afresh.brf").string();
    if (c.file) {
        purs_test::put(abbreviations_file_, *c.file);
        purs_test::put(afresh, *c.file);
    }
    answers::TransactionCodes codes(abbreviations_file_);
    for (const auto& [letter, typed] : c.answers) {
        std::string ours = typed, theirs = typed;
        const ledger::IoResult r = codes.expand(letter, ours);
        EXPECT_EQ(r.error, answers::expand_abbreviation(letter, theirs, afresh).error) << letter << " " << typed;
        EXPECT_EQ(ours, theirs) << letter << " " << typed;
        EXPECT_EQ(purs_test::bytes(abbreviations_file_), purs_test::bytes(afresh)) << letter << " " << typed;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Answers, OneTransaction,
    ::testing::Values(
        TransactionCase{"NewCodeFoundLater", kExample,
                        {{'p', "p"}, {'p', "z/Zoo"}, {'p', "z"}, {'c', "k/kitchen, bath"}, {'c', "k"}, {'c', "o"}}},
        TransactionCase{"EarlierRecordWins", kExample, {{'i', "s"}, {'i', "s/second"}, {'i', "s"}, {'p', "p/Other"}, {'p', "p"}}},
        TransactionCase{"DefinedBeforeTheFirstLookUp", kExample, {{'i', "z/zebra"}, {'i', "z"}, {'i', "z/again"}, {'i', "z"}}},
        TransactionCase{"MissingFile", std::nullopt, {{'p', "p"}, {'p', "p/Post"}, {'p', "p"}, {'i', "p"}}},
        TransactionCase{"OpenQuoteClosedFirst", std::string("c c computer\r\n\"p y open"),
                        {{'p', "y"}, {'i', "z/later"}, {'i', "z"}, {'p', "y"}, {'c', "c"}}},
        TransactionCase{"EndMarkWithTextAfter", std::string("p q x\r\n\x1Ap z hidden\r\n"),
                        {{'p', "z"}, {'p', "z/shown"}, {'p', "z"}, {'p', "q"}}},
        TransactionCase{"ShortRecordsAtTheEnd", std::string("p q\r\np"), {{'p', "q"}, {'p', "r/R"}, {'p', "r"}, {'p', "q"}}},
        TransactionCase{"RefusedDefinition", kExample, {{'p', "p"}, {'p', "q/x,\"y"}, {'p', "q"}}},
        TransactionCase{"CodesThatAreSeparators", kExample,
                        {{'p', ","}, {'p', ",/comma"}, {'p', ","}, {'p', "\"/quote"}, {'p', "\""}, {'p', " / blank"}, {'p', " "}}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// What is no regular file refuses every look-up of the transaction, at once; a directory
// reads as empty, silently, as for a single look-up.
TEST_F(Abbreviations, OneTransactionInWhatIsNoRegularFile) {
    ASSERT_EQ(::mkfifo(abbreviations_file_.c_str(), 0600), 0);
    answers::TransactionCodes fifo(abbreviations_file_);
    for (char letter : {'p', 'i'}) {
        std::string answer = "p";
        EXPECT_EQ(fifo.expand(letter, answer).error, ledger::kNotRegularFile);
        EXPECT_EQ(answer, "p");
    }
    EXPECT_EQ(fifo.bytes_read(), 0u);
    fs::remove(abbreviations_file_);

    fs::create_directory(abbreviations_file_);
    answers::TransactionCodes directory(abbreviations_file_);
    std::string answer = "p";
    EXPECT_TRUE(directory.expand('p', answer).ok());
    EXPECT_EQ(answer, "p");
}

}  // namespace
