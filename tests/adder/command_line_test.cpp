// pursadd's command line: the three runs, the answers that start with "-", and what is
// refused as a usage error.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "adder/options.hpp"

namespace {

using adder::Mode;
using adder::parse_command_line;
using Action = adder::CommandLine::Action;

TEST(AdderCommandLine, AnswersThatStartWithADashAndADigitAreAnswers) {
    // A dash followed by a digit, or by a point and a digit, begins an answer, so "-6" and "-.5"
    // are no options. Options may stand between the answers: "-d" takes "-9dir" away from them,
    // and "f" is still the fifth.
    const auto c = parse_command_line({"-n", "-6", "-.5", "g", "lunch", "-d", "-9dir", "f"});
    ASSERT_EQ(c.action, Action::run) << c.error;
    EXPECT_EQ(c.options.mode, Mode::one);
    EXPECT_TRUE(c.options.dry_run);
    EXPECT_EQ(c.options.answers, (std::array<std::string, 5>{"-6", "-.5", "g", "lunch", "f"}));
    EXPECT_EQ(c.options.directory, "-9dir");  // an option's argument stays its argument
    EXPECT_EQ(c.options.expense_file(), "-9dir/purslog.dat");

    // The first "--" ends the options and is dropped. After it "-x" is text, the empty string
    // counts as an answer, and the second "--" is the fifth. With no directory given, the file
    // names stand bare.
    const auto after = parse_command_line({"--", "-1", "2", "-x", "", "--"});
    ASSERT_EQ(after.action, Action::run) << after.error;
    EXPECT_EQ(after.options.answers, (std::array<std::string, 5>{"-1", "2", "-x", "", "--"}));
    EXPECT_EQ(after.options.abbreviations_file(), "purslog.brf");
}

TEST(AdderCommandLine, BatchAndUndo) {
    // The arguments come in three forms here: after a short option, after a long one, and joined
    // to it by "=". A lone "-" is accepted as the batch's name, and the slash that ends "/money/"
    // is not doubled in the path.
    const auto batch = parse_command_line({"-b", "-", "--separator", ";", "--directory=/money/", "--today=2026-01-03"});
    ASSERT_EQ(batch.action, Action::run) << batch.error;
    EXPECT_EQ(batch.options.mode, Mode::batch);
    EXPECT_EQ(batch.options.batch, "-");
    EXPECT_EQ(batch.options.separator, ';');
    EXPECT_EQ(batch.options.expense_file(), "/money/purslog.dat");
    EXPECT_EQ(batch.options.today, (dos::Date{2026, 1, 3}));

    // Short options can share one dash: "-nu" is "-n" and "-u".
    const auto undo = parse_command_line({"-nu"});
    ASSERT_EQ(undo.action, Action::run) << undo.error;
    EXPECT_EQ(undo.options.mode, Mode::undo_last);
    EXPECT_TRUE(undo.options.dry_run);
}

TEST(AdderCommandLine, WrongCommandLines) {
    // Each row pairs the arguments with the whole error text expected; an empty text means that
    // only the action is checked. "-." is refused as an option because no digit follows the point,
    // unlike "-.5" above.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "five answers are needed (DATE AMOUNT PERSON ITEM CATEGORY), but 0 were given"},
        {{"a", "b", "c", "d"}, "five answers are needed (DATE AMOUNT PERSON ITEM CATEGORY), but 4 were given"},
        {{"1", "2", "3", "4", "5", "6"},
         "five answers are needed (DATE AMOUNT PERSON ITEM CATEGORY), but 6 were given"},
        {{"-b", "f", "1", "2", "3", "4", "5"},
         "--batch reads the answers from its file: give no answers on the command line"},
        {{"-u", "x"}, "--undo-last takes no answers, but 1 was given"},
        {{"-u", "-b", "f"}, "--undo-last takes back a transaction: it adds no batch"},
        {{"--separator=;", "1", "2", "3", "4", "5"}, "--separator is for the lines of --batch"},
        {{"-b", "f", "--separator=ab"}, "invalid separator 'ab' (one ASCII character, such as ';')"},
        {{"-b", "f", "--separator="}, "invalid separator '' (one ASCII character, such as ';')"},
        {{"-b", ""}, "an empty file name for --batch"},
        {{"-d", "", "-u"}, "an empty directory for --directory"},
        {{"-x", "-u"}, "invalid option -- 'x'"},
        {{"-.", "1", "2", "3", "4"}, "invalid option -- '.'"},
        {{"--today=2026-02-30", "-u"}, ""},
    };
    for (const auto& [args, error] : cases) {
        const auto c = parse_command_line(args);
        // The first row has no arguments, so args[0] may be read for the message only after the
        // check for empty.
        EXPECT_EQ(c.action, Action::usage_error) << (args.empty() ? "" : args[0]);
        if (!error.empty()) {
            EXPECT_EQ(c.error, error);
        }
    }
    // "-V" is answered although an invalid option follows it.
    EXPECT_EQ(parse_command_line({"-V", "-x"}).action, Action::version);
    EXPECT_EQ(parse_command_line({"--help"}).action, Action::help);
}

}  // namespace
