#include "recorder/field_editor.hpp"

#include "screenkit/colour.hpp"

namespace recorder {

namespace {

// Colours (mono fg, mono bg / colour fg, colour bg) of the editor's cells.
constexpr sk::Colours kStartBlock{0, 7, 4, 0};
constexpr sk::Colours kBlock{7, 0, 4, 0};
constexpr sk::Colours kTyped{0, 7, 15, 4};

constexpr char kFullBlock = static_cast<char>(219);
constexpr int kLastColumn = 79;

}  // namespace

int edit_field(sk::Console& console, int colour_flag, std::string& answer, int row, int column, int max_length) {
    const std::string block(1, kFullBlock);
    int status = field_status::kRightEdge;
    int cursor = column + 1;
    console.place_cursor(row, cursor);
    console.write_at(block, row, cursor, sk::colour(colour_flag, kStartBlock));
    answer.clear();
    int keystrokes = 0;

    for (;;) {
        int code = 0;
        while (code == 0) code = console.poll_key();
        if (max_length < keystrokes) code = sk::key::kEnter;
        ++keystrokes;

        if (code == sk::key::kBackspace) {
            status = field_status::kRightEdgeAfterBackspace;
            --cursor;
            console.place_cursor(row, cursor);
            if (!answer.empty()) answer.pop_back();
            console.write_at(block, row, cursor, sk::colour(colour_flag, kBlock));
        } else if (code == sk::key::kEnter) {
            return field_status::kEnter;
        } else if (code == sk::key::kEscape) {
            return field_status::kEscape;
        } else if (code < 0) {
            return field_status::kExtendedKey;
        } else {
            const char ch = static_cast<char>(code);
            answer += ch;
            console.place_cursor(row, cursor);
            console.write_at(std::string(1, ch), row, cursor, sk::colour(colour_flag, kTyped));
            ++cursor;
            console.place_cursor(row, cursor);
            console.write_at(block, row, cursor, sk::colour(colour_flag, kBlock));
            console.cursor_off();
        }

        if (cursor > kLastColumn) {
            console.cursor_off();
            return status;
        }
    }
}

}  // namespace recorder
