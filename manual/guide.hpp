// The recorder's user guide as data: the 12 menu lines, then ten sections of a heading
// line and 65-character text lines, and the section table that locates them. The viewer
// (viewer.hpp) pages it; guide.cpp holds the text.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace manual {

constexpr int kGuideLineCount = 252;
constexpr int kMenuLineCount = 12;
constexpr int kMenuLineWidth = 28;
constexpr int kSectionCount = 10;
constexpr int kTextWidth = 65;

struct Section {
    int first_line;  // position of the heading line in the guide, counted from 1
    int line_count;  // heading included
};

// The guide's lines in order, the menu block first.
std::span<const std::string_view> guide_lines();

// Section k (1 to 10, the one whose menu line shows the digit k - 1) is element k - 1.
const std::array<Section, kSectionCount>& section_table();

}  // namespace manual
