/*
 * Turns the backend's key codes into events or an Interrupted exception, and runs work put off
 * until the screen is shown.
 */
#include "console.hpp"

namespace sk {

KeyEvent Console::read_key(int timeout_ms) {
    if (when_shown_) {
        backend_.show(screen_);
        // Taken out and cleared before it runs, so that it runs once even if it throws, and a task
        // it sets itself is kept for the next read_key.
        const std::function<void()> task = std::move(when_shown_);
        when_shown_ = nullptr;
        task();
    }
    const int code = backend_.read_key(screen_, timeout_ms);
    if (code == key::kCtrlC) throw Interrupted{0};
    if (code == key::kSignalled) throw Interrupted{backend_.pending_signal()};
    if (code == key::kPasteEnd) return KeyEvent::paste_end();
    if (key::is_pasted(code)) return {key::unpasted(code), true};
    return {code, false};
}

std::string command_tail(int argc, const char* const* argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}

int typed_key(Console& console) {
    for (;;) {
        const KeyEvent event = console.read_key();
        if (!event.pasted && event.code != 0) return event.code;
    }
}

}  // namespace sk
