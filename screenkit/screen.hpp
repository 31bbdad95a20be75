// The virtual PC text screen: 25 rows of 80 cells (a CP437 byte and an attribute byte),
// the hardware cursor's place and visibility. It is the one writer of cells; the backends
// (terminal.cpp, memory_backend.cpp) only read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sk {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 7;
    bool operator==(const Cell&) const = default;
};

class Screen {
public:
    // Stores each byte with the attribute from (row, column) on, running on into the next
    // row past column 80; cells outside the 25 x 80 grid are skipped.
    void write_at(std::string_view text, int row, int column, int attribute);
    void clear();  // every cell a blank in attribute 7, cursor to 1,1

    void place_cursor(int row, int column);
    void set_cursor_visible(bool visible) {
        cursor_visible_ = visible;
        ++generation_;
    }

    const Cell& at(int row, int column) const { return cells_[row - 1][column - 1]; }
    int cursor_row() const { return cursor_row_; }
    int cursor_column() const { return cursor_column_; }
    bool cursor_visible() const { return cursor_visible_; }

    // Row text as CP437 bytes (80 of them) and as one attribute byte per cell.
    std::string row_text(int row) const;
    std::string row_attributes(int row) const;

    // Bumped on every change, so that a backend can skip redrawing an unchanged screen.
    std::uint64_t generation() const { return generation_; }

private:
    std::array<std::array<Cell, kCols>, kRows> cells_{};
    int cursor_row_ = 1;
    int cursor_column_ = 1;
    bool cursor_visible_ = true;
    std::uint64_t generation_ = 0;
};

}  // namespace sk
