// The text console the programs talk to: write-at, clear-screen, the cursor, the keyboard
// and today's date, over the virtual screen (screen.hpp). A Backend shows the screen and
// supplies keys: the real terminal (terminal.hpp) or a script in tests (memory_backend.hpp).
#pragma once

#include <string>
#include <string_view>

#include "screen.hpp"

namespace sk {

// Key codes as the PC gives them: 1-255 a CP437 character, minus the BIOS scan code for an
// extended key, 0 for no key.
namespace key {
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kCtrlC = 3;
constexpr int kUp = -72, kDown = -80, kLeft = -75, kRight = -77;
constexpr int kHome = -71, kEnd = -79, kPgUp = -73, kPgDn = -81, kIns = -82, kDel = -83;
constexpr int kF1 = -59;  // F1-F10 are -59..-68, F11 -133, F12 -134
// What a backend returns when a terminating signal (SIGINT, SIGTERM, SIGHUP) arrived.
constexpr int kSignalled = -100000;
}  // namespace key

class Backend {
public:
    virtual ~Backend() = default;
    // Brings the display up to date with the screen, then waits up to timeout_ms for a key.
    // Returns its code, 0 when none came in time, or key::kSignalled.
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

    // 0 when no key came within a short wait, else the key's code. Never spins: the wait
    // sleeps in the backend.
    int poll_key();
    // "" when no key waits; one character; or "\0" and the scan code for an extended key.
    std::string poll_key_text();
    // Waits for one character; an extended key gives 0, then its scan code at the next call.
    int wait_key_raw();
    // Calls poll-key until it gives a key.
    int wait_key();

    // Colour flag of the adapter test: 0 monochrome, 1 colour.
    int adapter_test() const { return backend_.monochrome_display() ? 0 : 1; }
    std::string today() const { return backend_.today(); }

    const Screen& screen() const { return screen_; }

    // A line for standard error once the terminal is given back: what the run could not
    // finish when Ctrl-C or a signal ended it midway (a record NOT SAVED).
    void set_parting_words(std::string words) { parting_words_ = std::move(words); }
    const std::string& parting_words() const { return parting_words_; }

private:
    int read(int timeout_ms);

    Backend& backend_;
    Screen screen_;
    std::string parting_words_;
    int pending_scan_ = 0;  // second half of an extended key for wait-key-raw
};

// The text after the program name: the arguments joined by single blanks, leading blanks
// and tabs removed.
std::string command_tail(int argc, const char* const* argv);

}  // namespace sk
