/*
 * Writes treat the grid as one run of 2000 cells, while reads take whole rows; each change bumps
 * the generation even when nothing looks different.
 */
#include "screen.hpp"

namespace sk {

void Screen::write_at(std::string_view text, int row, int column, int attribute) {
    // Row 2, column 79 gives 80 + 78 = 158; the third byte, at 160, falls on row 3, column 1.
    long offset = (static_cast<long>(row) - 1) * kCols + (column - 1);
    for (unsigned char ch : text) {
        if (offset >= 0 && offset < static_cast<long>(kRows) * kCols) {
            cells_[offset / kCols][offset % kCols] = Cell{ch, static_cast<std::uint8_t>(attribute & 0xFF)};
        }
        // Bytes off the grid still use up a place.
        ++offset;
    }
    ++generation_;
}

void Screen::clear() {
    for (auto& row : cells_) row.fill(Cell{});
    cursor_row_ = 1;
    cursor_column_ = 1;
    ++generation_;
}

void Screen::place_cursor(int row, int column) {
    cursor_row_ = row;
    cursor_column_ = column;
    ++generation_;
}

std::string Screen::row_text(int row) const {
    std::string s;
    for (const Cell& c : cells_[row - 1]) s += static_cast<char>(c.ch);
    return s;
}

std::string Screen::row_attributes(int row) const {
    std::string s;
    for (const Cell& c : cells_[row - 1]) s += static_cast<char>(c.attr);
    return s;
}

}  // namespace sk
