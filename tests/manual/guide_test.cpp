/*
 * Checks the guide's fixed text against the table that divides it into sections. The 252 lines are
 * a menu block of 12 followed by ten sections whose lengths add up to 240. One test pins the
 * table's numbers, and the others hold the text to it, so a line added or removed means changing
 * the table, the line count and these numbers together.
 */
#include "manual/guide.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using manual::guide_lines;
using manual::section_table;

// Positions count from 1, as first_line does; position 0 would wrap round to a huge index.
std::string at(int position) { return std::string(guide_lines()[static_cast<std::size_t>(position - 1)]); }

bool looks_like_heading(const std::string& line) {
    return line.size() >= 5 && line.compare(0, 2, "  ") == 0 && line[2] >= '0' && line[2] <= '9' &&
           line.compare(3, 2, ". ") == 0;
}

TEST(Guide, SectionTableKeepsTheGuidesShape) {
    ASSERT_EQ(guide_lines().size(), 252u);
    std::vector<std::pair<int, int>> table;
    for (const manual::Section& s : section_table()) table.emplace_back(s.first_line, s.line_count);
    EXPECT_EQ(
        table,
        (std::vector<std::pair<int, int>>{
            {13, 35}, {48, 32}, {80, 7}, {87, 17}, {104, 49}, {153, 10}, {163, 26}, {189, 14}, {203, 12}, {215, 38}}));
}

TEST(Guide, SectionsFollowOneAnotherAndCoverEveryLine) {
    int next = manual::kMenuLineCount + 1;
    for (const manual::Section& s : section_table()) {
        EXPECT_EQ(s.first_line, next);
        // A section has at least its heading and one line of text.
        EXPECT_GE(s.line_count, 2);
        next = s.first_line + s.line_count;
    }
    EXPECT_EQ(next, manual::kGuideLineCount + 1);
}

TEST(Guide, MenuBlockNamesEachSectionAsItsHeadingDoes) {
    EXPECT_EQ(at(1), std::string(28, ' '));
    EXPECT_EQ(at(12), std::string(28, ' '));
    for (int k = 1; k <= manual::kSectionCount; ++k) {
        SCOPED_TRACE("section " + std::to_string(k));
        // Section k has its menu entry on line k + 1 and carries the digit k - 1.
        const std::string menu = at(k + 1);
        ASSERT_EQ(menu.size(), 28u);
        EXPECT_EQ(menu.substr(0, 5), "  " + std::to_string(k - 1) + ". ");
        // The title runs from index 2 to the last non-blank: for "  0. Introduction" that is index
        // 16, so 15 characters are taken.
        const std::string title = menu.substr(2, menu.find_last_not_of(' ') - 1);
        const manual::Section& s = section_table()[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(at(s.first_line), "  " + title + " ");  // two blanks before, one after
    }
    EXPECT_EQ(at(13), "  0. Introduction ");
}

TEST(Guide, TextLinesAre65CharactersAndOnlyTheTableHasHeadings) {
    for (const manual::Section& s : section_table()) {
        // Starts one past first_line to skip the heading.
        for (int p = s.first_line + 1; p < s.first_line + s.line_count; ++p) {
            SCOPED_TRACE("line " + std::to_string(p) + ": \"" + at(p) + "\"");
            EXPECT_EQ(at(p).size(), 65u);
            EXPECT_FALSE(looks_like_heading(at(p)));
        }
    }
}

TEST(Guide, PrintableAsciiOnly) {
    int position = 0;
    for (std::string_view line : guide_lines()) {
        ++position;
        for (unsigned char c : line) {
            EXPECT_TRUE(c >= 32 && c <= 126) << "line " << position << " has byte " << int(c);
        }
    }
}

}  // namespace
