#include "recorder/field_editor.hpp"

#include <optional>

#include "recorder/colours.hpp"
#include "screenkit/colour.hpp"

namespace recorder {

namespace {

// The editor's cells are in the form's colours (colours.hpp).
using namespace colours;

constexpr char kFullBlock = static_cast<char>(219);
constexpr int kLastColumn = 79;

// One entry under way: the block and the answer so far, the keystrokes counted, whether the
// rest of a paste is being dropped and whether the notice kNotTaken shows.
class Entry {
public:
    Entry(sk::Console& console, std::string& answer, int row, int column, int max_length)
        : console_(console),
          answer_(answer),
          row_(row),
          column_(column),
          max_length_(max_length),
          cursor_(column + 1),
          notice_row_(row < sk::kRows ? row + 1 : row - 1) {
        console_.place_cursor(row_, cursor_);
        write(block_, cursor_, kStartBlock);
        answer_.clear();
    }

    // The next key to act on, read until there is one.
    int next_key() {
        for (;;) {
            const sk::KeyEvent event = console_.read_key();
            if (event.pasted) {
                if (const std::optional<int> key = pasted(event)) return *key;
            } else if (event.code != 0) {
                if (const std::optional<int> key = typed(event.code)) return *key;
            }
        }
    }

    // Acts on a key: Backspace and characters move the block, the other keys end the entry,
    // as does the block passing the last column. How the entry ended, once it has.
    std::optional<FieldEnd> act(int code) {
        ++keystrokes_;
        if (code == sk::key::kBackspace) {
            back_up();
        } else if (code == sk::key::kEnter) {
            return FieldEnd::enter;
        } else if (code == sk::key::kEscape) {
            return FieldEnd::escape;
        } else if (code < 0) {
            return FieldEnd::extended_key;
        } else {
            type(static_cast<char>(code));
        }
        if (cursor_ > kLastColumn) {
            console_.cursor_off();
            return at_edge_;
        }
        return std::nullopt;
    }

private:
    // A pasted key is taken only where typing it would neither end the answer nor do more
    // than add the character; from one that is not, the rest of that paste is dropped.
    std::optional<int> pasted(sk::KeyEvent event) {
        if (event.ends_paste()) {
            dropping_paste_ = false;
            return std::nullopt;
        }
        if (dropping_paste_) return std::nullopt;
        const int code = event.code;
        const bool takes_more = keystrokes_ <= max_length_ && cursor_ < kLastColumn;
        if (code == sk::key::kNoGlyph) show_notice(true);
        if (code < ' ' || code == 127 || code > 255 || !takes_more) {
            dropping_paste_ = true;
            return std::nullopt;
        }
        return code;
    }

    // A typed key clears the notice; past the keystroke limit it acts as Enter, and a
    // character with no CP437 form is not taken but told.
    std::optional<int> typed(int code) {
        show_notice(false);
        if (max_length_ < keystrokes_) code = sk::key::kEnter;
        if (code == sk::key::kNoGlyph) {
            show_notice(true);
            return std::nullopt;
        }
        return code;
    }

    // Backspace moves the block one column left, over the last character, if any.
    void back_up() {
        at_edge_ = FieldEnd::right_edge_after_backspace;
        --cursor_;
        console_.place_cursor(row_, cursor_);
        if (!answer_.empty()) answer_.pop_back();
        write(block_, cursor_, kBlock);
    }

    void type(char ch) {
        answer_ += ch;
        console_.place_cursor(row_, cursor_);
        write(std::string(1, ch), cursor_, kTyped);
        ++cursor_;
        console_.place_cursor(row_, cursor_);
        write(block_, cursor_, kBlock);
        console_.cursor_off();
    }

    void show_notice(bool on) {
        if (on == notice_shown_) return;
        const std::string notice = kNotTaken;
        sk::draw(console_,
                 {on ? notice : std::string(notice.size(), ' '), notice_row_, column_ + 1, on ? kNotice : kBlank});
        notice_shown_ = on;
    }

    void write(const std::string& text, int column, sk::Colours in) { sk::draw(console_, {text, row_, column, in}); }

    sk::Console& console_;
    std::string& answer_;
    const int row_, column_, max_length_;
    const std::string block_ = std::string(1, kFullBlock);
    int cursor_;
    const int notice_row_;
    int keystrokes_ = 0;
    bool dropping_paste_ = false;
    bool notice_shown_ = false;
    FieldEnd at_edge_ = FieldEnd::right_edge;  // what passing the last column ends with
};

}  // namespace

FieldEnd edit_field(sk::Console& console, std::string& answer, int row, int column, int max_length) {
    Entry entry(console, answer, row, column, max_length);
    for (;;) {
        if (const std::optional<FieldEnd> end = entry.act(entry.next_key())) return *end;
    }
}

}  // namespace recorder
