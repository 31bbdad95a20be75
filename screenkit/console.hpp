// The text console the programs talk to: write-at, clear-screen, the cursor, the keyboard
// and today's date, over the virtual screen (screen.hpp). A Backend shows the screen and
// supplies keys: the real terminal (terminal.hpp) or a script in tests (memory_backend.hpp).
#pragma once

#include <string>
#include <string_view>

#include "key_codes.hpp"
#include "screen.hpp"

namespace sk {

class Backend {
public:
    virtual ~Backend() = default;
    // Brings the display up to date with the screen, then waits up to timeout_ms for a key,
    // or until one comes when timeout_ms is negative. Returns its code, 0 when none came in
    // time, or key::kSignalled.
    virtual int read_key(const Screen& screen, int timeout_ms) = 0;
    // The signal behind the last key::kSignalled.
    virtual int pending_signal() const { return 0; }
    // The adapter test: true for a display that shows no colour.
    virtual bool monochrome_display() const = 0;
    // Today's local date as "mm-dd-yyyy".
    virtual std::string today() const = 0;
};

// Thrown out of the key operations when the user pressed Ctrl-C or a terminating signal
// came; each program's main catches it and ends the run as usual.
struct Interrupted {
    int signal = 0;  // 0 for Ctrl-C
};

class Console {
public:
    explicit Console(Backend& backend) : backend_(backend) {}

    void write_at(std::string_view text, int row, int column, int attribute) {
        screen_.write_at(text, row, column, attribute);
    }
    void clear_screen() { screen_.clear(); }
    void cursor_on() { screen_.set_cursor_visible(true); }
    void cursor_off() { screen_.set_cursor_visible(false); }
    void place_cursor(int row, int column) { screen_.place_cursor(row, column); }

    // The next key's code. Every caller loops until a key comes, so the backend sleeps
    // until one does (or a signal ends the run) rather than answering 0 again and again.
    // Pasted text is no key here (0 comes back): a paste answers no question.
    int poll_key();
    // poll-key for the one place that takes pasted text, an answer being typed: pasted
    // characters come as key::pasted(code), and key::kPasteEnd after each paste.
    int poll_key_or_paste();
    // "" when no key waits; one character; or "\0" and the scan code for an extended key.
    // A character with no code page 437 form gives "\0" alone.
    std::string poll_key_text();
    // Waits for one character; an extended key gives 0, then its scan code at the next call.
    int wait_key_raw();
    // Calls poll-key until it gives a key.
    int wait_key();
    // A key typed within timeout_ms, else 0: for a wait that has something else to look
    // at meanwhile (a file another program holds locked). Pasted text is no key here.
    int key_within(int timeout_ms);

    // The adapter test: true for a display that shows no colour.
    bool monochrome_display() const { return backend_.monochrome_display(); }
    // The palette every screen is drawn in (colour.hpp), chosen once as a program starts:
    // by the adapter test, and for the recorder by its monochrome option too. Colour until
    // then.
    void set_monochrome(bool monochrome) { monochrome_ = monochrome; }
    bool monochrome() const { return monochrome_; }
    std::string today() const { return backend_.today(); }

    const Screen& screen() const { return screen_; }

    // A line for standard error once the terminal is given back: what the run could not
    // finish when Ctrl-C or a signal ended it midway (a record NOT SAVED).
    void set_parting_words(std::string words) { parting_words_ = std::move(words); }
    const std::string& parting_words() const { return parting_words_; }

private:
    int read(int timeout_ms);
    // As read, with pasted characters and paste ends taken as no key.
    int read_typed(int timeout_ms);

    Backend& backend_;
    Screen screen_;
    std::string parting_words_;
    bool monochrome_ = false;
    int pending_scan_ = 0;  // second half of an extended key for wait-key-raw
};

// The text after the program name: the arguments joined by single blanks, leading blanks
// and tabs removed.
std::string command_tail(int argc, const char* const* argv);

}  // namespace sk
