/*
 * Queues scripted keys and replays them in order, one per read.
 */
#include "memory_backend.hpp"

namespace sk {

void MemoryBackend::add_text(const std::string& text) {
    // Unsigned keeps byte 0x82 as 130, not a negative extended code.
    for (unsigned char ch : text) keys_.push_back(ch);
}

void MemoryBackend::add_paste(const std::string& text) {
    for (unsigned char ch : text) keys_.push_back(key::pasted(ch));
    keys_.push_back(key::kPasteEnd);
}

int MemoryBackend::read_key(const Screen& screen, int /*timeout_ms*/) {
    // Saved before the throw, so the final screen is kept too.
    snapshots_.push_back(screen);
    if (keys_.empty()) throw ScriptEnd{};
    int code = keys_.front();
    keys_.pop_front();
    return code;
}

}  // namespace sk
