#include "recorder/field_editor.hpp"

#include "screenkit/colour.hpp"

namespace recorder {

namespace {

// Colours (mono fg, mono bg / colour fg, colour bg) of the editor's cells.
constexpr sk::Colours kStartBlock{0, 7, 4, 0};
constexpr sk::Colours kBlock{7, 0, 4, 0};
constexpr sk::Colours kTyped{0, 7, 15, 4};
constexpr sk::Colours kNotice{0, 7, 15, 4};
constexpr sk::Colours kBlank{7, 0, 7, 0};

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
    bool dropping_paste = false;

    const std::string notice = kNotTaken;
    const int notice_row = row < sk::kRows ? row + 1 : row - 1;
    bool notice_shown = false;
    auto show_notice = [&](bool on) {
        if (on == notice_shown) return;
        console.write_at(on ? notice : std::string(notice.size(), ' '), notice_row, column + 1,
                         sk::colour(colour_flag, on ? kNotice : kBlank));
        notice_shown = on;
    };

    for (;;) {
        int code = 0;
        while (code == 0) code = console.poll_key_or_paste();
        if (code == sk::key::kPasteEnd) {
            dropping_paste = false;
            continue;
        }
        if (sk::key::is_pasted(code)) {
            // Taken only where typing it would neither end the answer nor do more than
            // add the character.
            if (dropping_paste) continue;
            code = sk::key::unpasted(code);
            const bool takes_more = keystrokes <= max_length && cursor < kLastColumn;
            if (code == sk::key::kNoGlyph) show_notice(true);
            if (code < ' ' || code == 127 || code > 255 || !takes_more) {
                dropping_paste = true;
                continue;
            }
        } else {
            show_notice(false);
            if (max_length < keystrokes) code = sk::key::kEnter;
            if (code == sk::key::kNoGlyph) {
                show_notice(true);
                continue;
            }
        }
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
