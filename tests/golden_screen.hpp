// Whole screens kept as files: tests/FOLDER/screens/NAME.txt holds a screen as the kit reads
// it back (screenkit/screen_text.hpp), one line a row:
//   lines 1-25   the rows as glyphs, without the blanks at their ends
//   lines 26-50  the rows as legend letters, without the light grey on black ('.') at their ends
//   line 51      "cursor ROW COLUMN shown" (or "hidden")
// A check names each row that differs. With PURS_WRITE_SCREENS set in the environment the
// check writes the file from the screen instead, and fails so that no run passes unread:
// look at the files, then commit them.
#pragma once

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "screenkit/screen.hpp"
#include "screenkit/screen_text.hpp"

namespace purs_test {

// The screen as the lines of its file.
inline std::vector<std::string> screen_lines(const sk::Screen& screen) {
    std::vector<std::string> lines;
    auto cut = [](std::string row, char end) {
        row.erase(row.find_last_not_of(end) + 1);
        return row;
    };
    for (const std::string& row : sk::glyph_rows(screen)) lines.push_back(cut(row, ' '));
    for (const std::string& row : sk::legend_rows(screen)) lines.push_back(cut(row, '.'));
    lines.push_back("cursor " + std::to_string(screen.cursor_row()) + " " + std::to_string(screen.cursor_column()) +
                    (screen.cursor_visible() ? " shown" : " hidden"));
    return lines;
}

// Whether the screen is the one kept as NAME in tests/FOLDER/screens.
inline ::testing::AssertionResult is_golden_screen(const sk::Screen& screen, std::string_view folder,
                                                   std::string_view name) {
    const char* source = std::getenv("PURS_SOURCE_DIR");
    if (source == nullptr) return ::testing::AssertionFailure() << "PURS_SOURCE_DIR names the source tree";
    const std::string file =
        std::string(source) + "/tests/" + std::string(folder) + "/screens/" + std::string(name) + ".txt";
    const std::vector<std::string> shown = screen_lines(screen);
    if (std::getenv("PURS_WRITE_SCREENS") != nullptr) {
        std::ofstream out(file, std::ios::binary);
        for (const std::string& line : shown) out << line << '\n';
        return ::testing::AssertionFailure() << file << " written from the screen";
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return ::testing::AssertionFailure() << file << " cannot be read";
    std::vector<std::string> kept;
    for (std::string line; std::getline(in, line);) kept.push_back(line);

    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (kept.size() != shown.size()) {
        return ::testing::AssertionFailure() << file << " has " << kept.size() << " lines, not " << shown.size();
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (kept[i] == shown[i]) continue;
        if (result) result = ::testing::AssertionFailure() << "the screen differs from " << file;
        const std::size_t rows = sk::kRows;
        const std::string what = i < 2 * rows
                                     ? "row " + std::to_string(i % rows + 1) + (i < rows ? " glyphs" : " colours")
                                     : std::string("cursor");
        result << "\n  " << what << " kept:  \"" << kept[i] << "\"\n  " << what << " shown: \"" << shown[i] << "\"";
    }
    return result;
}

}  // namespace purs_test
