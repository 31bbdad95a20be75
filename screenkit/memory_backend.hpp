// A backend for tests: keys come from a script, the screen is kept for inspection, and
// today is whatever the test says. When the script runs out, read_key throws ScriptEnd so
// that a test never hangs.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "console.hpp"

namespace sk {

struct ScriptEnd {};

class MemoryBackend : public Backend {
public:
    MemoryBackend() = default;
    MemoryBackend(std::initializer_list<int> keys) : keys_(keys) {}

    void add_keys(std::initializer_list<int> keys) { keys_.insert(keys_.end(), keys); }
    void add_text(const std::string& text);  // each byte as its key code
    // A paste of text (each byte as a pasted key code), then its end.
    void add_paste(const std::string& text);
    void set_today(dos::Date today) { today_ = today; }
    void set_monochrome(bool mono) { monochrome_ = mono; }

    int read_key(const Screen& screen, int timeout_ms) override;
    void show(const Screen& screen) override { shown_.push_back(screen); }
    bool monochrome_display() const override { return monochrome_; }
    dos::Date today() const override { return today_; }

    // The screen as it stood each time a key was asked for, in order; the last one is the
    // screen at which the script ran out.
    const std::vector<Screen>& snapshots() const { return snapshots_; }
    std::size_t keys_left() const { return keys_.size(); }
    // The screen each time it was shown without a key asked for, in order.
    const std::vector<Screen>& shown() const { return shown_; }

private:
    std::deque<int> keys_;
    std::vector<Screen> snapshots_;
    std::vector<Screen> shown_;
    dos::Date today_{1992, 3, 5};
    bool monochrome_ = false;
};

}  // namespace sk
