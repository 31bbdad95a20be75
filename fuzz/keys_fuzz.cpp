// sk::KeyDecoder fed arbitrary bytes and silences. Every key it gives must be a PC key
// code (a character 1-255 or minus a scan code the BIOS gives for an extended key), a
// character with no CP437 form, a pasted character (0-256) or the end of a paste; the
// bytes it holds for an unfinished key stay under its limit, so do the keys it queues;
// and a silence as long as it asks for always settles what it holds.
//
// Input: byte 0 sets the options (bit 0 Latin-1 instead of UTF-8, bit 1 rxvt numbering)
// and whether keys are taken after every byte (bit 2) or only at silences; then the bytes
// the terminal sends, where 0xFE t is a silence of t milliseconds and 0xFE 0xFE the byte
// 0xFE itself.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "screenkit/key_codes.hpp"

// The held bytes and the queue are the decoder's own; the bounds on them are checked from
// here.
#define private public
#include "screenkit/keys.hpp"
#undef private

#include "fuzz_support.hpp"

namespace {

// Scan codes of the extended keys of an enhanced PC keyboard (INT 16h, function 10h).
constexpr std::array<bool, 167> kScanCodes = [] {
    std::array<bool, 167> known{};
    for (int c : {1, 3, 55}) known[c] = true;
    for (int c = 14; c <= 28; ++c) known[c] = true;
    for (int c = 30; c <= 41; ++c) known[c] = true;
    for (int c = 43; c <= 53; ++c) known[c] = true;
    for (int c = 59; c <= 166; ++c) known[c] = c != 154 && c != 156 && c != 158;
    return known;
}();

// The longest unfinished key the decoder holds.
constexpr std::size_t kMaxHeld = 32;

struct Run {
    sk::KeyDecoder decoder;
    std::size_t taken = 0;

    explicit Run(sk::KeyDecoder::Options options) : decoder(options) {}

    void check_held() const {
        FUZZ_CHECK(decoder.held_.size() < kMaxHeld, "holds " + std::to_string(decoder.held_.size()) + " bytes");
        FUZZ_CHECK(decoder.keys_.size() <= sk::KeyDecoder::kMaxQueued,
                   "queues " + std::to_string(decoder.keys_.size()) + " keys");
        const int wait = decoder.wait_ms();
        // 0 would have the terminal poll again at once, a busy loop.
        const bool holding = !decoder.held_.empty() || decoder.discarding_ || decoder.pasting_;
        const int longest = decoder.pasting_ ? sk::KeyDecoder::kPasteSilenceMs : sk::KeyDecoder::kSequenceDelayMs;
        FUZZ_CHECK(wait != 0 && wait >= -1 && wait <= longest && (wait == -1) == !holding,
                   "wait_ms " + std::to_string(wait) + " with " + std::to_string(decoder.held_.size()) + " bytes held");
    }
    void take_all() {
        while (decoder.has_key()) {
            const int k = decoder.take();
            const int pasted = sk::key::unpasted(k);
            FUZZ_CHECK((k >= 1 && k <= sk::key::kNoGlyph) ||
                           (k < 0 && -k < static_cast<int>(kScanCodes.size()) && kScanCodes[-k]) ||
                           (sk::key::is_pasted(k) && pasted >= 0 && pasted <= sk::key::kNoGlyph) ||
                           k == sk::key::kPasteEnd,
                       "key code " + std::to_string(k));
            ++taken;
        }
        FUZZ_CHECK(decoder.take() == 0, "take() with no key gave a key");
    }
    // The silence the decoder asks for settles everything it holds.
    void settle() {
        const int wait = decoder.wait_ms();
        if (wait > 0) decoder.timeout(wait);
        FUZZ_CHECK(decoder.wait_ms() == -1 && decoder.held_.empty() && !decoder.discarding_ && !decoder.pasting_,
                   "still holding " + std::to_string(decoder.held_.size()) + " bytes after a silence of " +
                       std::to_string(wait) + " ms");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
    if (size < 1) return 0;
    sk::KeyDecoder::Options options;
    options.utf8 = (raw[0] & 1) == 0;
    options.rxvt = (raw[0] & 2) != 0;
    const bool eager = (raw[0] & 4) != 0;
    Run run(options);
    for (std::size_t i = 1; i < size; ++i) {
        std::uint8_t byte = raw[i];
        if (byte == 0xFE && i + 1 < size && raw[i + 1] != 0xFE) {
            run.decoder.timeout(raw[++i]);
            run.check_held();
            run.take_all();
            continue;
        }
        if (byte == 0xFE && i + 1 < size) ++i;
        run.decoder.add(byte);
        run.check_held();
        if (eager) run.take_all();
    }
    run.settle();
    run.take_all();
    return 0;
}
