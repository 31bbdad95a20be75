#include "console.hpp"

namespace sk {

namespace {
constexpr int kUntilAKey = -1;  // read_key waits as long as it takes
}

int Console::read(int timeout_ms) {
    int code = backend_.read_key(screen_, timeout_ms);
    if (code == key::kCtrlC) throw Interrupted{0};
    if (code == key::kSignalled) throw Interrupted{backend_.pending_signal()};
    return code;
}

int Console::read_typed(int timeout_ms) {
    int code = read(timeout_ms);
    return key::is_pasted(code) || code == key::kPasteEnd ? 0 : code;
}

int Console::poll_key() {
    if (pending_scan_ != 0) {  // a half-read extended key from wait-key-raw
        int scan = pending_scan_;
        pending_scan_ = 0;
        return -scan;
    }
    return read_typed(kUntilAKey);
}

int Console::poll_key_or_paste() {
    if (pending_scan_ != 0) return poll_key();
    return read(kUntilAKey);
}

std::string Console::poll_key_text() {
    int code = poll_key();
    if (code == 0) return "";
    if (code == key::kNoGlyph) return std::string(1, '\0');
    if (code > 0) return std::string(1, static_cast<char>(code));
    return std::string(1, '\0') + static_cast<char>(-code);
}

int Console::wait_key_raw() {
    if (pending_scan_ != 0) {
        int scan = pending_scan_;
        pending_scan_ = 0;
        return scan & 0xFF;
    }
    int code = 0;
    while (code == 0) code = read_typed(kUntilAKey);
    if (code > 0) return code;
    pending_scan_ = -code;
    return 0;
}

int Console::key_within(int timeout_ms) {
    if (pending_scan_ != 0) return poll_key();
    return read_typed(timeout_ms);
}

int Console::wait_key() {
    int code = 0;
    while (code == 0) code = poll_key();
    return code;
}

std::string command_tail(int argc, const char* const* argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    std::size_t start = tail.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : tail.substr(start);
}

}  // namespace sk
