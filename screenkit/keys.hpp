// The keyboard decoder: turns the bytes a terminal sends (UTF-8 text, control bytes, the
// escape sequences of xterm, rxvt, the Linux console, tmux and screen, bracketed pastes)
// into PC key codes (key_codes.hpp). Pure and clock-free: the terminal backend
// (terminal.cpp) feeds it bytes and silences.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "key_codes.hpp"

namespace sk {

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
    // whose end never comes is over after kPasteSilenceMs without a byte. Its end counts
    // only when kPasteBurstMs of silence follow it (no pause a person could make): bytes
    // that come sooner are still the paste, and the end before them was pasted text (a
    // clipboard may hold ESC [ 201 ~ itself).
    static constexpr int kMaxPasted = 256;
    static constexpr int kPasteSilenceMs = 1000;
    static constexpr int kPasteBurstMs = 50;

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

    // The answers to the device attributes question (ESC [ c) read so far: ESC [ ? ... c,
    // which is never a key. The terminal backend asks it to learn when the terminal has
    // read everything sent before it.
    int answers() const { return answers_; }

    // clang-format off
private:
    // What decoding makes of the bytes at the front of what is held.
    struct Step {
        enum class Outcome {
            kWait,  // they may still become a key: more bytes or a silence must come first
            kDrop,  // the first `used` bytes mean nothing here and go
            kKeys,  // the first `used` bytes give keys[0] (and keys[1] when count is 2)
        };
        Outcome outcome = Outcome::kWait;
        std::size_t used = 0;  // at least 1 unless waiting
        int keys[2] = {0, 0};
        int count = 0;

        static Step wait() { return {}; }
        static Step drop(std::size_t used) { return {Outcome::kDrop, used}; }
        // A key code of 0 stands for none: with no key at all, the bytes are dropped.
        static Step give(std::size_t used, int key, int second = 0) {
            Step s = drop(used);
            for (int k : {key, second}) {
                if (k != 0) s.keys[s.count++] = k;
            }
            if (s.count > 0) s.outcome = Outcome::kKeys;
            return s;
        }
    };
    // clang-format on

    Step step(std::string_view b, bool flush) const;
    Step text(std::string_view b, bool flush) const;
    Step sequence(std::string_view b, bool flush, bool alt) const;
    static Step intro_alone(std::string_view b, bool alt);
    static Step wait_or_drop(std::string_view b, bool flush);
    static Step linux_function_key(std::string_view b, bool flush, bool alt);
    Step parameters_and_final(std::string_view b, bool flush, bool alt) const;
    Step complete(std::size_t used, std::string_view params, unsigned char final, bool csi, bool alt) const;
    int decode_csi(std::string_view params, unsigned char final, bool alt) const;
    int decode_numbered(const std::array<long, 4>& p, int count, unsigned char final, bool alt) const;
    int decode_ss3(std::string_view params, unsigned char final, bool alt) const;
    void run(bool flush);
    bool paste_step();
    void paste_key(int code);
    void end_paste();
    void push(int key);

    Options options_;
    std::string held_;                // the bytes of an unfinished key, never longer than kMaxHeld
    bool discarding_ = false;         // inside an overlong sequence, dropped up to its final byte
    bool discarding_answer_ = false;  // that sequence began as an answer (ESC [ ?)
    bool pasting_ = false;            // between the start and the end of a bracketed paste
    bool ending_ = false;             // the end of the paste came: over unless more bytes follow it
    int pasted_ = 0;                  // characters of this paste queued so far
    int silence_ms_ = 0;
    int answers_ = 0;
    std::deque<int> keys_;
};

}  // namespace sk
