// The catalogue that vellorix pages: lines of 65 CP437 characters about the purslog
// developers and the programs of the suite, held as data. The viewer (viewer.hpp) draws
// them page by page.
#pragma once

#include <string>
#include <vector>

namespace catalogue {

constexpr int kLineCount = 203;
constexpr int kLineWidth = 65;

// The catalogue's lines in order, kLineCount of them; underlines in character 196.
const std::vector<std::string>& catalogue_lines();

}  // namespace catalogue
