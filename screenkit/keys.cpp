#include "keys.hpp"

#include <array>
#include <cstdint>

#include "dostext/cp437.hpp"

namespace sk {

namespace {

constexpr unsigned char kEsc = 0x1B;
// The longest unfinished sequence kept; a longer one is dropped up to its final byte.
constexpr std::size_t kMaxHeld = 32;
// What decode_csi gives for ESC [ 200 ~, the start of a bracketed paste.
constexpr int kPasteStart = 0x40000;
// What parameters_and_final gives for an answer to the device attributes question.
constexpr int kAnswer = 0x40001;
constexpr std::string_view kPasteTerminator = "\x1b[201~";

// A character as the keyboard gives it: the CP437 code, or key::kNoGlyph when it has none.
int character(char32_t code_point) {
    std::uint8_t c = dos::cp437::from_unicode(code_point);
    return c != 0 ? c : key::kNoGlyph;
}

enum Mod { kShift = 1, kAlt = 2, kCtrl = 4 };

// The function keys in order, for the sequences that number them.
constexpr const key::Forms* kFunctionKeys[] = {&key::kF1, &key::kF2, &key::kF3, &key::kF4,  &key::kF5,  &key::kF6,
                                               &key::kF7, &key::kF8, &key::kF9, &key::kF10, &key::kF11, &key::kF12};

// The code of a key with modifiers (nullptr for none: 0); Alt wins over Ctrl, Ctrl over
// Shift, as on the PC keyboard.
int form(const key::Forms* k, int mods) {
    if (k == nullptr) return 0;
    if (mods & kAlt) return k->alt;
    if (mods & kCtrl) return k->ctrl;
    if (mods & kShift) return k->shift;
    return k->plain;
}

// Modifier bits of an xterm modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...; Meta as Alt).
int xterm_mods(long param) {
    if (param < 2 || param > 256) return 0;
    int bits = static_cast<int>(param - 1);
    return (bits & 7) | ((bits & 8) ? kAlt : 0);
}

// A plain byte below 128 (not Escape) as the PC keyboard gives it.
int plain_key(unsigned char c) {
    switch (c) {
        case 0: return key::kCtrlAt;
        case 10: return key::kEnter;       // LF from a terminal in newline mode
        case 127: return key::kBackspace;  // the Backspace of most terminals
        default: return c;
    }
}

// Alt with the key that types c; 0 when none.
int alt_key(unsigned char c) { return key::alt(static_cast<char>(c)); }

// Ctrl with the key that types c (below 128); 0 when the PC gives Ctrl nothing of its own
// there, and the key goes as typed.
int ctrl_key(unsigned char c) {
    if (c >= '@' && c <= '_') return c == '@' ? key::kCtrlAt : c - '@';
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    if (c == ' ' || c == '2') return key::kCtrlAt;
    if (c == '\b' || c == '\x7f') return key::kBackspace.ctrl;
    if (c == key::kTab) return key::kTab.ctrl;
    return 0;
}

// A character key (a code point) with modifiers, from the xterm and fixterms forms that
// spell out ordinary keys (CSI 27 ; m ; k ~ and CSI k ; m u).
int character_key(long code_point, int mods) {
    if (code_point <= 0 || code_point > 0x10FFFF) return 0;
    if (code_point == key::kTab && (mods & kShift) && !(mods & (kAlt | kCtrl))) return key::kTab.shift;
    if (code_point >= 128) return (mods & (kAlt | kCtrl)) ? 0 : character(static_cast<char32_t>(code_point));
    auto c = static_cast<unsigned char>(code_point);
    if (mods & kAlt) return alt_key(c);
    const int ctrl = (mods & kCtrl) ? ctrl_key(c) : 0;
    return ctrl != 0 ? ctrl : plain_key(c);
}

// The bytes of a UTF-8 character that follow a lead byte, and the lead's bits of the code
// point; 0 following bytes for a byte that cannot lead.
struct Utf8Lead {
    int following;
    char32_t bits;
};
Utf8Lead utf8_lead(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return {1, c & 0x1Fu};
    if (c >= 0xE0 && c <= 0xEF) return {2, c & 0x0Fu};
    if (c >= 0xF0 && c <= 0xF4) return {3, c & 0x07u};
    return {0, 0};
}

// Whether c may follow in place k (from 1) after the lead byte: 80-BF, but in place 1 no
// overlong forms, no surrogates and nothing past U+10FFFF.
bool utf8_follows(unsigned char lead, int k, unsigned char c) {
    unsigned char lo = 0x80, hi = 0xBF;
    if (k == 1) {
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    }
    return c >= lo && c <= hi;
}

// The numeric parameters of a sequence; false for forms this decoder does not know
// (private markers, sub-parameters, intermediates).
bool parse_params(std::string_view s, std::array<long, 4>& out, int& count) {
    out = {-1, -1, -1, -1};
    count = 0;
    if (s.empty()) return true;
    long value = -1;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 100000) value = 100000;
        } else if (c == ';') {
            if (count < 4) out[count] = value;
            ++count;
            value = -1;
        } else {
            return false;
        }
    }
    if (count < 4) out[count] = value;
    ++count;
    return count <= 4;
}

// The key of ESC [ n ~ (and rxvt's ESC [ n ^ / $ / @); nullptr for none.
const key::Forms* tilde_key(long n, bool rxvt, int& mods) {
    switch (n) {
        case 1:
        case 7: return &key::kHome;
        case 2: return &key::kIns;
        case 3: return &key::kDel;
        case 4:
        case 8: return &key::kEnd;
        case 5: return &key::kPgUp;
        case 6: return &key::kPgDn;
        case 11: return &key::kF1;
        case 12: return &key::kF2;
        case 13: return &key::kF3;
        case 14: return &key::kF4;
        case 15: return &key::kF5;
        case 17: return &key::kF6;
        case 18: return &key::kF7;
        case 19: return &key::kF8;
        case 20: return &key::kF9;
        case 21: return &key::kF10;
        case 23: return &key::kF11;
        case 24: return &key::kF12;
        default: break;
    }
    // F13-F20: the Linux console and xterm send them for Shift+F1-F8, rxvt for Shift+F3-F10.
    static constexpr std::array<long, 8> kHighF = {25, 26, 28, 29, 31, 32, 33, 34};
    for (std::size_t i = 0; i < kHighF.size(); ++i) {
        if (kHighF[i] == n) {
            mods |= kShift;
            return kFunctionKeys[i + (rxvt ? 2 : 0)];
        }
    }
    return nullptr;
}

// The key of a sequence's final letter (ESC [ A, ESC O P, ...); nullptr for none, and for
// the keypad's middle key (E, G), which the PC does not give. Back-tab (Z) is read apart.
const key::Forms* letter_key(unsigned char final) {
    switch (final) {
        case 'A': return &key::kUp;
        case 'B': return &key::kDown;
        case 'C': return &key::kRight;
        case 'D': return &key::kLeft;
        case 'H': return &key::kHome;
        case 'F': return &key::kEnd;
        case 'P': return &key::kF1;
        case 'Q': return &key::kF2;
        case 'R': return &key::kF3;
        case 'S': return &key::kF4;
        default: return nullptr;
    }
}

// rxvt: ESC [ a-d are Shift+arrows, ESC O a-d Ctrl+arrows.
const key::Forms* rxvt_arrow(unsigned char final) {
    switch (final) {
        case 'a': return &key::kUp;
        case 'b': return &key::kDown;
        case 'c': return &key::kRight;
        case 'd': return &key::kLeft;
        default: return nullptr;
    }
}

}  // namespace

void KeyDecoder::push(int key) {
    if (key != 0 && keys_.size() < kMaxQueued) keys_.push_back(key);
}

// The end of a paste is never lost to a full queue: it takes the last place instead.
void KeyDecoder::end_paste() {
    pasting_ = false;
    ending_ = false;
    if (keys_.size() < kMaxQueued) {
        keys_.push_back(key::kPasteEnd);
    } else {
        keys_.back() = key::kPasteEnd;
    }
}

int KeyDecoder::take() {
    if (keys_.empty()) return 0;
    int k = keys_.front();
    keys_.pop_front();
    return k;
}

void KeyDecoder::add(unsigned char byte) {
    silence_ms_ = 0;
    if (discarding_) {
        if (byte >= 0x20 && byte <= 0x3F) return;
        discarding_ = false;
        if (byte >= 0x40 && byte <= 0x7E) {                     // the final byte ends the dropped run
            if (discarding_answer_ && byte == 'c') ++answers_;  // a long answer
            return;
        }
    }
    held_.push_back(static_cast<char>(byte));
    run(false);
    if (!held_.empty() && held_.size() >= kMaxHeld) {
        const std::string_view h = held_;
        discarding_answer_ = h.starts_with("\x1b[?") || h.starts_with("\x1b\x1b[?");
        held_.clear();
        discarding_ = true;
    }
}

void KeyDecoder::timeout(int elapsed_ms) {
    if (held_.empty() && !discarding_ && !pasting_) return;
    if (elapsed_ms > 0) silence_ms_ += elapsed_ms;
    if (wait_ms() > 0) return;
    silence_ms_ = 0;
    if (pasting_) {  // its end came, and nothing after it; or it never came: what is held goes
        held_.clear();
        end_paste();
        return;
    }
    discarding_ = false;
    run(true);
}

int KeyDecoder::wait_ms() const {
    if (pasting_) {
        const int silence = ending_ ? kPasteBurstMs : kPasteSilenceMs;
        return silence > silence_ms_ ? silence - silence_ms_ : 0;
    }
    if (held_.empty() && !discarding_) return -1;
    bool intro_only = false;
    if (!discarding_ && static_cast<unsigned char>(held_[0]) == kEsc) {
        std::string_view h = held_;
        if (h.size() >= 2 && static_cast<unsigned char>(h[1]) == kEsc) h.remove_prefix(1);
        intro_only = h.size() == 1 || (h.size() == 2 && (h[1] == '[' || h[1] == 'O'));
    }
    int delay = intro_only ? kEscapeDelayMs : kSequenceDelayMs;
    return delay > silence_ms_ ? delay - silence_ms_ : 0;
}

// Decodes what is held as far as it goes; with flush, nothing more will come, so every
// unfinished key is settled.
void KeyDecoder::run(bool flush) {
    while (!held_.empty()) {
        if (pasting_) {
            if (!paste_step()) return;
            continue;
        }
        const Step s = step(held_, flush);
        if (s.outcome == Step::Outcome::kWait) return;
        held_.erase(0, s.used);
        for (int i = 0; i < s.count; ++i) {
            if (s.keys[i] == kPasteStart) {
                pasting_ = true;
                pasted_ = 0;
            } else if (s.keys[i] == kAnswer) {
                ++answers_;
            } else {
                push(s.keys[i]);
            }
        }
    }
}

// One character of a paste, or its end; false while what is held may still become the
// end. Text only: an Escape that does not begin the end is a pasted control byte.
bool KeyDecoder::paste_step() {
    if (ending_) {
        // A byte in the same burst as the end: the end was text of the paste.
        ending_ = false;
        for (char c : kPasteTerminator) paste_key(static_cast<unsigned char>(c));
    }
    std::string_view b = held_;
    if (static_cast<unsigned char>(b[0]) == kEsc) {
        if (b.size() < kPasteTerminator.size() && kPasteTerminator.starts_with(b)) return false;
        if (b.starts_with(kPasteTerminator)) {
            held_.erase(0, kPasteTerminator.size());
            ending_ = true;  // over once a silence shows that nothing follows it
            return true;
        }
    }
    int code = -1;  // none: an invalid byte, dropped
    if (static_cast<unsigned char>(b[0]) < 0x80) {
        code = b[0] == '\n' ? key::kEnter.plain : static_cast<unsigned char>(b[0]);
        held_.erase(0, 1);
    } else {
        const Step s = text(b, false);
        if (s.outcome == Step::Outcome::kWait) return false;
        if (s.outcome == Step::Outcome::kKeys) code = s.keys[0];
        held_.erase(0, s.used);
    }
    if (code >= 0) paste_key(code);
    return true;
}

void KeyDecoder::paste_key(int code) {
    if (pasted_ >= kMaxPasted) return;
    ++pasted_;
    push(key::pasted(code));
}

KeyDecoder::Step KeyDecoder::step(std::string_view b, bool flush) const {
    auto c0 = static_cast<unsigned char>(b[0]);
    if (c0 != kEsc) {
        if (c0 >= 0x80) return text(b, flush);
        return Step::give(1, plain_key(c0));
    }
    if (b.size() == 1) return flush ? Step::give(1, key::kEscape) : Step::wait();
    auto c1 = static_cast<unsigned char>(b[1]);
    if (c1 == '[' || c1 == 'O') return sequence(b, flush, false);
    if (c1 == kEsc) {
        // ESC ESC [ ... is rxvt's Alt with a key; otherwise the first ESC is a key of its own.
        if (b.size() == 2 && !flush) return Step::wait();
        if (b.size() > 2 && (b[2] == '[' || b[2] == 'O')) {
            Step inner = sequence(b.substr(1), flush, true);
            if (inner.outcome != Step::Outcome::kWait) inner.used += 1;
            return inner;
        }
        return Step::give(1, key::kEscape);
    }
    if (c1 >= 0x80) return Step::drop(1);  // Alt with a non-ASCII character: the character alone
    int k = alt_key(c1);
    if (k == 0 && c1 < 0x20) return Step::give(1, key::kEscape);  // then a control key with no Alt form
    return Step::give(2, k);
}

// A character of 128 and above: UTF-8 (or Latin-1) to CP437; invalid bytes are dropped
// one at a time, so that the next valid character is still read.
KeyDecoder::Step KeyDecoder::text(std::string_view b, bool flush) const {
    auto c0 = static_cast<unsigned char>(b[0]);
    if (!options_.utf8) return Step::give(1, character(c0));
    const Utf8Lead lead = utf8_lead(c0);
    if (lead.following == 0) return Step::drop(1);
    char32_t cp = lead.bits;
    for (int k = 1; k <= lead.following; ++k) {
        if (static_cast<std::size_t>(k) >= b.size()) return flush ? Step::drop(b.size()) : Step::wait();
        auto c = static_cast<unsigned char>(b[k]);
        if (!utf8_follows(c0, k, c)) return Step::drop(static_cast<std::size_t>(k));
        cp = (cp << 6) | (c & 0x3F);
    }
    return Step::give(static_cast<std::size_t>(lead.following) + 1, character(cp));
}

// Nothing that belongs to a sequence followed its intro, ESC [ or ESC O (b[1]): Alt with
// "[" or "O", after an Escape of its own when alt.
KeyDecoder::Step KeyDecoder::intro_alone(std::string_view b, bool alt) {
    const int introducer = alt_key(static_cast<unsigned char>(b[1]));
    return alt ? Step::give(2, key::kEscape, introducer) : Step::give(2, introducer);
}

// An unfinished sequence: dropped when nothing more will come, else waited for.
KeyDecoder::Step KeyDecoder::wait_or_drop(std::string_view b, bool flush) {
    return flush ? Step::drop(b.size()) : Step::wait();
}

// ESC [ ... (CSI) or ESC O ... (SS3); alt when an extra Escape came first.
KeyDecoder::Step KeyDecoder::sequence(std::string_view b, bool flush, bool alt) const {
    const bool csi = b[1] == '[';
    if (b.size() == 2) return flush ? intro_alone(b, alt) : Step::wait();
    if (csi && b[2] == '[') return linux_function_key(b, flush, alt);
    if (csi && b[2] == 'M') {  // an X10 mouse report: three raw bytes follow
        return b.size() < 6 ? wait_or_drop(b, flush) : Step::drop(6);
    }
    return parameters_and_final(b, flush, alt);
}

// The Linux console's F1-F5: ESC [ [ A ... ESC [ [ E.
KeyDecoder::Step KeyDecoder::linux_function_key(std::string_view b, bool flush, bool alt) {
    if (b.size() == 3) return wait_or_drop(b, flush);
    auto c = static_cast<unsigned char>(b[3]);
    if (c >= 'A' && c <= 'E') return Step::give(4, form(kFunctionKeys[c - 'A'], alt ? kAlt : 0));
    return Step::drop((c >= 0x40 && c <= 0x7E) ? 4 : 3);
}

// The parameter bytes of a CSI or SS3 sequence up to its final byte, and the key they make.
KeyDecoder::Step KeyDecoder::parameters_and_final(std::string_view b, bool flush, bool alt) const {
    const bool csi = b[1] == '[';
    for (std::size_t i = 2; i < b.size(); ++i) {
        auto c = static_cast<unsigned char>(b[i]);
        if (c >= 0x30 && c <= 0x3F) continue;
        if (csi && c >= 0x20 && c <= 0x2F && c != '$') continue;
        if (c >= 0x40 && c <= 0x7E) return complete(i + 1, b.substr(2, i - 2), c, csi, alt);
        if (csi && c == '$') {  // rxvt's Shift form, ESC [ 2 $
            return Step::give(i + 1, decode_csi(b.substr(2, i - 2), c, alt));
        }
        // A byte that cannot be part of a sequence: what came before it is dropped and
        // the byte is read again as a key of its own. Right after the intro, the intro
        // was Alt with "[" or "O" typed alone, unless a new sequence is starting.
        if (i == 2 && c != kEsc) return intro_alone(b, alt);
        return Step::drop(i);
    }
    return wait_or_drop(b, flush);
}

// A sequence up to its final byte, `used` bytes in all: its key, or the terminal's answer
// to the device attributes question (ESC [ ? ... c), which is none.
KeyDecoder::Step KeyDecoder::complete(std::size_t used, std::string_view params, unsigned char final, bool csi,
                                      bool alt) const {
    if (csi && final == 'c' && params.starts_with('?')) {
        return alt ? Step::give(used, key::kEscape, kAnswer) : Step::give(used, kAnswer);
    }
    return Step::give(used, csi ? decode_csi(params, final, alt) : decode_ss3(params, final, alt));
}

int KeyDecoder::decode_csi(std::string_view params, unsigned char final, bool alt) const {
    std::array<long, 4> p;
    int count = 0;
    if (!parse_params(params, p, count)) return 0;
    const int extra = alt ? kAlt : 0;

    switch (final) {
        case '~':
        case '^':
        case '$':
        case '@': return decode_numbered(p, count, final, alt);
        case 'u': return character_key(p[0], (count >= 2 ? xterm_mods(p[1]) : 0) | extra);
        case 'a':
        case 'b':
        case 'c':
        case 'd':
            if (count > 1 || p[0] >= 0) return 0;
            return form(rxvt_arrow(final), kShift | extra);
        default: break;
    }
    const int mods = extra | (count >= 2 ? xterm_mods(p[1]) : 0);
    if (final == 'Z') return (mods & kAlt) ? key::kTab.alt : key::kTab.shift;  // back-tab
    return form(letter_key(final), mods);
}

// ESC [ n ~ (with xterm's modifier parameter), rxvt's ESC [ n ^ / $ / @, xterm's
// modifyOtherKeys (ESC [ 27 ; m ; k ~) and the start of a bracketed paste.
int KeyDecoder::decode_numbered(const std::array<long, 4>& p, int count, unsigned char final, bool alt) const {
    const int extra = alt ? kAlt : 0;
    if (p[0] == 200 && count == 1 && final == '~' && !alt) return kPasteStart;
    if (p[0] == 27 && count == 3 && final == '~') return character_key(p[2], xterm_mods(p[1]) | extra);
    int mods = extra;
    if (final == '~' && count >= 2) mods |= xterm_mods(p[1]);
    if (final == '^') mods |= kCtrl;
    if (final == '$') mods |= kShift;
    if (final == '@') mods |= kCtrl | kShift;
    const key::Forms* k = tilde_key(p[0], options_.rxvt, mods);  // may add Shift
    return form(k, mods);
}

int KeyDecoder::decode_ss3(std::string_view params, unsigned char final, bool alt) const {
    std::array<long, 4> p;
    int count = 0;
    if (!parse_params(params, p, count)) return 0;
    // A modifier is either alone (ESC O 5 A) or second (ESC O 1 ; 5 A).
    int mods = (alt ? kAlt : 0) | xterm_mods(count >= 2 ? p[1] : p[0]);

    static constexpr std::string_view kKeypad = "*+,-./0123456789";  // ESC O j ... ESC O y
    if (final >= 'j' && final <= 'y') {
        auto c = static_cast<unsigned char>(kKeypad[final - 'j']);
        return (mods & kAlt) ? alt_key(c) : c;
    }
    switch (final) {
        case 'M': return (mods & kAlt) ? key::kEnter.alt : key::kEnter.plain;  // keypad Enter
        case 'X': return (mods & kAlt) ? alt_key('=') : '=';
        case 'I': return (mods & kAlt) ? key::kTab.alt : key::kTab.plain;
        case 'a':
        case 'b':
        case 'c':
        case 'd': return form(rxvt_arrow(final), kCtrl | mods);
        default: break;
    }
    return form(letter_key(final), mods);
}

}  // namespace sk
