// The real terminal as a backend: draws the virtual screen (colours, CP437 glyphs, the
// cursor) in what the terminal's terminfo entry gives, each frame in one write, decodes the
// keyboard into PC key codes, follows resizes, and puts the terminal back as it was on
// every way out. The only part of the suite that talks to the terminal.
#pragma once

#include <memory>
#include <string>

#include "console.hpp"

namespace sk {

class TerminalBackend : public Backend {
public:
    // Takes over the terminal on standard input and output; nullptr with the reason in
    // error when they are not a terminal or it cannot be set up.
    static std::unique_ptr<TerminalBackend> open(std::string& error);
    ~TerminalBackend() override;  // restores the terminal

    int read_key(const Screen& screen, int timeout_ms) override;
    int pending_signal() const override;
    bool monochrome_display() const override;
    dos::Date today() const override;

    // Draws the screen now (the end of a run shows its last screen before leaving).
    void show(const Screen& screen) override;

    // Leaving, the terminal gets its own modes back once it has read the bytes that put it
    // back (terminal.cpp, leave): when it answers the device attributes question asked
    // after them, within kAnswerMs. A terminal that has not answered the question asked
    // with the first frame within kFirstAnswerMs of it is taken for one that never answers.
    static constexpr int kAnswerMs = 1000;
    static constexpr int kFirstAnswerMs = 1000;

    class Impl;

private:
    explicit TerminalBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Runs a program on the terminal: body draws and reads keys through the console. Whether
// body returns or the user interrupts, the run ends with a cleared screen and a visible
// cursor (run_screens), and the terminal is restored; the console's parting words, if any, go to
// standard error; a terminating signal is then raised again.
// Returns the exit code, with SIGINT, SIGQUIT and SIGTSTP blocked: the process is leaving.
int run_on_terminal(const char* program, void (*body)(Console&, void*), void* context);

template <typename F>
int run_on_terminal(const char* program, F&& body) {
    return run_on_terminal(
        program, [](Console& c, void* f) { (*static_cast<F*>(f))(c); }, &body);
}

}  // namespace sk
