// The text console the programs talk to: write-at, clear-screen, the cursor, the keyboard
// and today's date, over the virtual screen (screen.hpp). A Backend shows the screen and
// supplies keys: the real terminal (terminal.hpp) or a script in tests (memory_backend.hpp).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "dostext/date.hpp"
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
    // Brings the display up to date with the screen now, without waiting for anything.
    virtual void show(const Screen& /*screen*/) {}
    // The signal behind the last key::kSignalled.
    virtual int pending_signal() const { return 0; }
    // The adapter test: true for a display that shows no colour.
    virtual bool monochrome_display() const = 0;
    // Today's local date.
    virtual dos::Date today() const = 0;
};

// Thrown out of the key operations when the user pressed Ctrl-C or a terminating signal
// came; each program's main catches it and ends the run as usual.
struct Interrupted {
    int signal = 0;  // 0 for Ctrl-C
};

// What the keyboard gave: a key typed, or a character of a paste, or the end of a paste.
// Only an answer being typed takes pasted text (recorder/field_editor.cpp); everywhere else
// an event with pasted set is no key.
struct KeyEvent {
    int code = 0;  // the key's code (key_codes.hpp), a pasted character's (0-255, or kNoGlyph)
    bool pasted = false;

    // The end of a paste: pasted, with no character's code. It follows the last character
    // of every paste, so that a reader knows where one paste ends and the next begins.
    static constexpr KeyEvent paste_end() { return {key::kPasteEnd, true}; }
    constexpr bool ends_paste() const { return pasted && code == key::kPasteEnd; }
    bool operator==(const KeyEvent&) const = default;
};

inline constexpr int kUntilAKey = -1;  // read_key waits as long as it takes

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

    // Brings the display up to date, then waits up to timeout_ms for the next key, or until
    // one comes when timeout_ms is kUntilAKey (any negative value); {0, false} when none
    // came. Ctrl-C typed (not pasted) or a terminating signal throws Interrupted.
    KeyEvent read_key(int timeout_ms = kUntilAKey);

    // Work that must not hold up the screen (reading a large file through): done once, at
    // the next read_key, when the screen as it then stands is on the display and before
    // the wait for the key. What it draws is shown with the rest at that wait.
    void when_shown(std::function<void()> task) { when_shown_ = std::move(task); }

    // The adapter test: true for a display that shows no colour.
    bool monochrome_display() const { return backend_.monochrome_display(); }
    // The palette every screen is drawn in (colour.hpp), chosen once as a program starts:
    // by the adapter test, and for the recorder by its monochrome option too. Colour until
    // then.
    void set_monochrome(bool monochrome) { monochrome_ = monochrome; }
    bool monochrome() const { return monochrome_; }
    dos::Date today() const { return backend_.today(); }

    const Screen& screen() const { return screen_; }

    // A line for standard error once the terminal is given back: what the run could not
    // finish when Ctrl-C or a signal ended it midway (a record NOT SAVED).
    void set_parting_words(std::string words) { parting_words_ = std::move(words); }
    const std::string& parting_words() const { return parting_words_; }

private:
    Backend& backend_;
    Screen screen_;
    std::string parting_words_;
    std::function<void()> when_shown_;
    bool monochrome_ = false;
};

// Runs body, a program's screens, and ends the run as every program of the suite ends,
// whether body returns or throws (Interrupted, a test's script running out): every cell a
// light grey blank, the cursor at home and shown. run_on_terminal runs each program so.
template <typename Body>
void run_screens(Console& console, Body&& body) {
    class End {
    public:
        explicit End(Console& console) : console_(console) {}
        End(const End&) = delete;
        End& operator=(const End&) = delete;
        ~End() {
            console_.clear_screen();
            console_.cursor_on();
        }

    private:
        Console& console_;
    } end(console);
    body(console);
}

// The next key typed, extended keys included, waiting as long as it takes: pasted text is
// no key (only an answer being typed takes a paste).
int typed_key(Console& console);

// The text after the program name, as DOS hands it over: the arguments joined by single
// blanks, as they are (a program's own rule reads it, blanks and all).
std::string command_tail(int argc, const char* const* argv);

}  // namespace sk
