// Every format byte for byte as it was written out before the fast path: a ledger of
// records in every month, amounts of every shape (long, negative, "-.50", "1,000.00"), code
// page 437 texts with the characters that each format marks up, and their exports, kept in
// fixtures/. Also every message the run gives on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exporter/run.hpp"

namespace {

std::string fixture(const std::string& name) {
    const char* source = std::getenv("PURS_SOURCE_DIR");
    EXPECT_NE(source, nullptr) << "PURS_SOURCE_DIR names the source tree";
    std::ifstream in(std::string(source != nullptr ? source : ".") + "/tests/exporter/fixtures/" + name,
                     std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct GoldenCase {
    const char* expected;
    std::vector<std::string> args;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.expected; }

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, OutputAndMessagesAsBefore) {
    std::vector<std::string> args = GetParam().args;
    args.push_back("mixed.dat");
    const exporter::CommandLine command = exporter::parse_command_line(args);
    ASSERT_EQ(command.action, exporter::CommandLine::Action::run) << command.error;
    const std::string data = fixture("mixed.dat");
    const exporter::Outcome out = exporter::run_export({{"mixed.dat", data}}, command.options);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.messages, fixture("mixed.err"));
    EXPECT_EQ(out.output, fixture(GetParam().expected));

    // The same through a spool far smaller than the output, as the program holds it.
    exporter::Spool spool(100);
    std::string messages;
    exporter::Export run(command.options, spool, [&](const std::string& m) { messages += m; });
    ledger::LedgerReader in(std::string_view(data), exporter::kLongestLine);  // the bytes, not a path
    ASSERT_TRUE(run.add(in, "mixed.dat"));
    ASSERT_EQ(run.finish(), 0);
    char name[] = "/tmp/golden_test.XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    ASSERT_TRUE(spool.copy_to(fd));
    std::string copied(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    ASSERT_EQ(::pread(fd, copied.data(), copied.size(), 0), static_cast<ssize_t>(copied.size()));
    ::close(fd);
    EXPECT_EQ(copied, out.output);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Formats, Golden,
    ::testing::Values(GoldenCase{"mixed.csv", {}}, GoldenCase{"mixed.guarded.csv", {"--guard-formulas"}},
                      GoldenCase{"mixed.journal", {"--format=journal"}},
                      GoldenCase{"mixed.declared.journal",
                                 {"--format=journal", "--declare", "--sort", "--cash-account=Assets:Wallet",
                                  "--account-prefix=Expenses:Cash book"}},
                      GoldenCase{"mixed.beancount", {"--format=beancount"}}),
    [](const auto& info) {
        std::string name = info.param.expected;
        for (char& c : name)
            if (c == '.') c = '_';
        return name;
    });
// clang-format on

}  // namespace
