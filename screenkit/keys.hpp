// The keyboard decoder: turns the bytes a terminal sends (UTF-8 text, control bytes, the
// escape sequences of xterm, rxvt, the Linux console, tmux and screen, bracketed pastes)
// into PC key codes. Pure and clock-free: the terminal backend (terminal.cpp) feeds it
// bytes and silences.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "console.hpp"

namespace sk {

namespace key {
constexpr int kShiftTab = -15;
constexpr int kF11 = -133, kF12 = -134;
// F1-F12 as plain keys (n from 1 to 12).
constexpr int function(int n) { return n <= 10 ? -(58 + n) : -(122 + n); }
// Alt with a letter (either case), as the BIOS numbers it; 0 for anything else.
int alt_letter(char letter);
}  // namespace key

class KeyDecoder {
public:
    struct Options {
        bool utf8 = true;   // false: bytes 128-255 are Latin-1 characters
        bool rxvt = false;  // rxvt numbering of the shifted function keys (ESC [ 25 ~ ...)
    };

    // How long a lone Escape (or Escape with "[" or "O") waits for the rest of a sequence,
    // and how long a sequence already under way, or a UTF-8 character, waits for its end.
    static constexpr int kEscapeDelayMs = 25;
    static constexpr int kSequenceDelayMs = 100;
    // Keys decoded but not yet taken; more are dropped, as a full keyboard buffer does.
    static constexpr std::size_t kMaxQueued = 1024;
    // A bracketed paste (ESC [ 200 ~ text ESC [ 201 ~) gives its characters as pasted
    // keys, at most kMaxPasted of them (no answer takes more), then key::kPasteEnd. A paste
    // whose end never comes is over after kPasteSilenceMs without a byte.
    static constexpr int kMaxPasted = 256;
    static constexpr int kPasteSilenceMs = 1000;

    KeyDecoder() = default;
    explicit KeyDecoder(Options options) : options_(options) {}

    // One byte as read from the terminal.
    void add(unsigned char byte);
    void add(std::string_view bytes) {
        for (char c : bytes) add(static_cast<unsigned char>(c));
    }
    // Tells that elapsed_ms passed since the last byte (or the last call) with no byte;
    // a sequence left unfinished long enough is settled: Escape alone gives 27, the rest
    // is dropped.
    void timeout(int elapsed_ms);
    // Milliseconds of silence after which timeout() settles what is held; -1 when nothing
    // is held (then waiting for input needs no limit on the decoder's account).
    int wait_ms() const;

    bool has_key() const { return !keys_.empty(); }
    // The next decoded key, 0 when there is none.
    int take();

private:
    struct Step {
        bool need_more = false;
        std::size_t used = 0;
        int keys[2] = {0, 0};
        int count = 0;
        void emit(int k) {
            if (k != 0) keys[count++] = k;
        }
    };

    Step step(std::string_view b, bool flush) const;
    Step text(std::string_view b, bool flush) const;
    Step sequence(std::string_view b, bool flush, bool alt) const;
    int decode_csi(std::string_view params, unsigned char final, bool alt) const;
    int decode_ss3(std::string_view params, unsigned char final, bool alt) const;
    void run(bool flush);
    bool paste_step();
    void end_paste();
    void push(int key);

    Options options_;
    std::string held_;        // the bytes of an unfinished key, never longer than kMaxHeld
    bool discarding_ = false; // inside an overlong sequence, dropped up to its final byte
    bool pasting_ = false;    // between the start and the end of a bracketed paste
    int pasted_ = 0;          // characters of this paste queued so far
    int silence_ms_ = 0;
    std::deque<int> keys_;
};

}  // namespace sk
