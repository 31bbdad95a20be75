#include "catalogue/catalogue_text.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& lines() { return catalogue::catalogue_lines(); }

constexpr char kRule = static_cast<char>(196);

bool is_blank(const std::string& l) { return l.find_first_not_of(' ') == std::string::npos; }
std::size_t lead(const std::string& l) { return l.find_first_not_of(' '); }
std::size_t text_end(const std::string& l) { return l.find_last_not_of(' ') + 1; }
bool is_underline(const std::string& l) { return l.find(kRule) != std::string::npos; }

TEST(CatalogueText, LinesOfSixtyFiveCharacters) {
    ASSERT_EQ(lines().size(), static_cast<std::size_t>(catalogue::kLineCount));
    EXPECT_EQ(catalogue::kLineCount, 203);
    for (std::size_t i = 0; i < lines().size(); ++i) {
        const std::string& l = lines()[i];
        EXPECT_EQ(l.size(), static_cast<std::size_t>(catalogue::kLineWidth)) << "line " << i + 1;
        for (unsigned char c : l) {
            EXPECT_TRUE((c >= 32 && c < 127) || c == 196) << "line " << i + 1 << " byte " << int(c);
        }
    }
}

// Every underline is a run of character 196 under a heading of exactly its length, at the
// same column: group headings centred in the line, sub-headings set in by eight blanks.
TEST(CatalogueText, HeadingsAreUnderlinedExactly) {
    int groups = 0;
    int sub_headings = 0;
    for (std::size_t i = 0; i < lines().size(); ++i) {
        const std::string& rule = lines()[i];
        if (!is_underline(rule)) continue;
        SCOPED_TRACE("line " + std::to_string(i + 1));
        ASSERT_GT(i, 0u);
        const std::string& heading = lines()[i - 1];
        const std::size_t from = lead(rule), to = text_end(rule);
        EXPECT_EQ(rule.substr(from, to - from), std::string(to - from, kRule));
        EXPECT_FALSE(is_underline(heading));
        EXPECT_EQ(lead(heading), from);
        EXPECT_EQ(text_end(heading), to);
        if (from == 8) {
            ++sub_headings;
        } else {
            ++groups;
            const std::size_t length = to - from;
            EXPECT_EQ(from, (65 - length) / 2);  // an odd spare blank goes to the right
            ASSERT_GE(i, 2u);
            ASSERT_LT(i + 1, lines().size());
            EXPECT_TRUE(is_blank(lines()[i - 2]));
            EXPECT_TRUE(is_blank(lines()[i + 1]));
        }
    }
    EXPECT_EQ(groups, 2);
    EXPECT_GE(sub_headings, 4 * 3);  // what it does, what it needs, terms
}

// The prose before the first group: paragraphs whose first line is set in by three to five
// blanks.
TEST(CatalogueText, OpensWithProseAboutTheMaker) {
    ASSERT_FALSE(is_blank(lines()[0]));
    bool starts_paragraph = true;
    std::size_t i = 0;
    for (; i + 1 < lines().size() && !is_underline(lines()[i + 1]); ++i) {
        const std::string& l = lines()[i];
        if (is_blank(l)) {
            starts_paragraph = true;
            continue;
        }
        if (starts_paragraph) {
            EXPECT_GE(lead(l), 3u) << "line " << i + 1;
            EXPECT_LE(lead(l), 5u) << "line " << i + 1;
        } else {
            EXPECT_EQ(lead(l), 0u) << "line " << i + 1;
        }
        starts_paragraph = false;
    }
    EXPECT_GT(i, 10u);
    EXPECT_NE(lines()[0].find("purslog developers"), std::string::npos);
}

// Entries are numbered from 1 in order, each name line followed by its version line set in
// by eight blanks (the suite's version, as the build has it), with one to five blank lines
// before each entry.
TEST(CatalogueText, EntriesNumberedInOrder) {
    const std::regex entry(R"(   (\d+)\.   (\S+).*)");
    std::string version = "        Version " PURS_VERSION;
    version.resize(catalogue::kLineWidth, ' ');
    std::vector<std::string> names;
    for (std::size_t i = 0; i < lines().size(); ++i) {
        std::smatch m;
        if (!std::regex_match(lines()[i], m, entry)) continue;
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(std::stoi(m[1]), static_cast<int>(names.size()) + 1);
        names.push_back(m[2].str());

        std::size_t next = i + 1;
        while (next < lines().size() && is_blank(lines()[next])) ++next;
        ASSERT_LT(next, lines().size());
        EXPECT_EQ(lines()[next], version);

        int blanks = 0;
        while (blanks < static_cast<int>(i) && is_blank(lines()[i - 1 - blanks])) ++blanks;
        EXPECT_GE(blanks, 1);
        EXPECT_LE(blanks, 5);
    }
    const std::vector<std::string> suite = {"purslog,", "pursexport,", "purshelp,", "vellorix,"};
    EXPECT_EQ(names, suite);
}

}  // namespace
