#include "keys.hpp"

#include <array>
#include <cstdint>

#include "cp437.hpp"

namespace sk {

namespace {

constexpr unsigned char kEsc = 0x1B;
// The longest unfinished sequence kept; a longer one is dropped up to its final byte.
constexpr std::size_t kMaxHeld = 32;
// What decode_csi gives for ESC [ 200 ~, the start of a bracketed paste.
constexpr int kPasteStart = 0x40000;
constexpr std::string_view kPasteTerminator = "\x1b[201~";

// A character as the keyboard gives it: the CP437 code, or key::kNoGlyph when it has none.
int character(char32_t code_point) {
    std::uint8_t c = cp437::from_unicode(code_point);
    return c != 0 ? c : key::kNoGlyph;
}

enum Mod { kShift = 1, kAlt = 2, kCtrl = 4 };

// The keys that escape sequences stand for.
enum class Named { kNone, kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
                   kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
                   kBegin, kBackTab };

// BIOS scan codes of the cursor block: plain (Shift gives the same), Ctrl, Alt.
struct NavCodes {
    int plain, ctrl, alt;
};
constexpr NavCodes nav_codes(Named k) {
    switch (k) {
        case Named::kUp: return {72, 141, 152};
        case Named::kDown: return {80, 145, 160};
        case Named::kLeft: return {75, 115, 155};
        case Named::kRight: return {77, 116, 157};
        case Named::kHome: return {71, 119, 151};
        case Named::kEnd: return {79, 117, 159};
        case Named::kPgUp: return {73, 132, 153};
        case Named::kPgDn: return {81, 118, 161};
        case Named::kIns: return {82, 146, 162};
        case Named::kDel: return {83, 147, 163};
        default: return {0, 0, 0};
    }
}

// The key code of a named key with modifiers; Alt wins over Ctrl, Ctrl over Shift, as on
// the PC keyboard.
int named_code(Named k, int mods) {
    if (k == Named::kNone || k == Named::kBegin) return 0;
    if (k == Named::kBackTab) return (mods & kAlt) ? -165 : -15;
    if (k >= Named::kF1 && k <= Named::kF12) {
        int n = static_cast<int>(k) - static_cast<int>(Named::kF1);  // 0-11
        if (n < 10) {
            if (mods & kAlt) return -(104 + n);
            if (mods & kCtrl) return -(94 + n);
            if (mods & kShift) return -(84 + n);
            return -(59 + n);
        }
        n -= 10;  // F11 0, F12 1
        if (mods & kAlt) return -(139 + n);
        if (mods & kCtrl) return -(137 + n);
        if (mods & kShift) return -(135 + n);
        return -(133 + n);
    }
    NavCodes c = nav_codes(k);
    if (mods & kAlt) return -c.alt;
    if (mods & kCtrl) return -c.ctrl;
    return -c.plain;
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
        case 0: return -3;     // Ctrl+@ / Ctrl+Space
        case 10: return 13;    // LF from a terminal in newline mode
        case 127: return 8;    // the Backspace of most terminals
        default: return c;
    }
}

// Alt with the key that types c, as the BIOS numbers it (US layout: a shifted symbol
// counts as its unshifted key, as Alt+Shift does on the PC); 0 when none.
int alt_key(unsigned char c) {
    static constexpr std::string_view kRow1 = "qwertyuiop";  // 16-25
    static constexpr std::string_view kRow2 = "asdfghjkl";   // 30-38
    static constexpr std::string_view kRow3 = "zxcvbnm";     // 44-50
    static constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?";
    static constexpr std::string_view kUnshifted = "1234567890-=[];'`\\,./";
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (auto p = kShifted.find(static_cast<char>(c)); p != std::string_view::npos) c = kUnshifted[p];
    if (auto p = kRow1.find(static_cast<char>(c)); p != std::string_view::npos) return -(16 + static_cast<int>(p));
    if (auto p = kRow2.find(static_cast<char>(c)); p != std::string_view::npos) return -(30 + static_cast<int>(p));
    if (auto p = kRow3.find(static_cast<char>(c)); p != std::string_view::npos) return -(44 + static_cast<int>(p));
    if (c >= '1' && c <= '9') return -(120 + (c - '1'));
    switch (c) {
        case '0': return -129;
        case '-': return -130;
        case '=': return -131;
        case '[': return -26;
        case ']': return -27;
        case ';': return -39;
        case '\'': return -40;
        case '`': return -41;
        case '\\': return -43;
        case ',': return -51;
        case '.': return -52;
        case '/': return -53;
        case ' ': return ' ';   // the BIOS gives Alt+Space as a plain blank
        case 8: case 127: return -14;
        case 9: return -165;
        case 10: case 13: return -28;
        default: return 0;
    }
}

// A character key (a code point) with modifiers, from the xterm and fixterms forms that
// spell out ordinary keys (CSI 27 ; m ; k ~ and CSI k ; m u).
int character_key(long code_point, int mods) {
    if (code_point <= 0 || code_point > 0x10FFFF) return 0;
    if (code_point == 9 && (mods & kShift) && !(mods & (kAlt | kCtrl))) return -15;
    if (code_point < 128) {
        auto c = static_cast<unsigned char>(code_point);
        if (mods & kAlt) return alt_key(c);
        if (mods & kCtrl) {
            if (c >= '@' && c <= '_') return c == '@' ? -3 : c - '@';
            if (c >= 'a' && c <= 'z') return c - 'a' + 1;
            if (c == ' ' || c == '2') return -3;
            if (c == 8 || c == 127) return 127;  // Ctrl+Backspace
            if (c == 9) return -148;             // Ctrl+Tab
        }
        return plain_key(c);
    }
    if (mods & (kAlt | kCtrl)) return 0;
    return character(static_cast<char32_t>(code_point));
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

// The key of ESC [ n ~ (and rxvt's ESC [ n ^ / $ / @).
Named tilde_key(long n, bool rxvt, int& mods) {
    switch (n) {
        case 1: case 7: return Named::kHome;
        case 2: return Named::kIns;
        case 3: return Named::kDel;
        case 4: case 8: return Named::kEnd;
        case 5: return Named::kPgUp;
        case 6: return Named::kPgDn;
        case 11: return Named::kF1;
        case 12: return Named::kF2;
        case 13: return Named::kF3;
        case 14: return Named::kF4;
        case 15: return Named::kF5;
        case 17: return Named::kF6;
        case 18: return Named::kF7;
        case 19: return Named::kF8;
        case 20: return Named::kF9;
        case 21: return Named::kF10;
        case 23: return Named::kF11;
        case 24: return Named::kF12;
        default: break;
    }
    // F13-F20: the Linux console and xterm send them for Shift+F1-F8, rxvt for Shift+F3-F10.
    static constexpr std::array<long, 8> kHighF = {25, 26, 28, 29, 31, 32, 33, 34};
    for (std::size_t i = 0; i < kHighF.size(); ++i) {
        if (kHighF[i] == n) {
            mods |= kShift;
            return static_cast<Named>(static_cast<int>(Named::kF1) + static_cast<int>(i) + (rxvt ? 2 : 0));
        }
    }
    return Named::kNone;
}

Named letter_key(unsigned char final) {
    switch (final) {
        case 'A': return Named::kUp;
        case 'B': return Named::kDown;
        case 'C': return Named::kRight;
        case 'D': return Named::kLeft;
        case 'H': return Named::kHome;
        case 'F': return Named::kEnd;
        case 'E': case 'G': return Named::kBegin;
        case 'P': return Named::kF1;
        case 'Q': return Named::kF2;
        case 'R': return Named::kF3;
        case 'S': return Named::kF4;
        case 'Z': return Named::kBackTab;
        default: return Named::kNone;
    }
}

// rxvt: ESC [ a-d are Shift+arrows, ESC O a-d Ctrl+arrows.
Named rxvt_arrow(unsigned char final) {
    switch (final) {
        case 'a': return Named::kUp;
        case 'b': return Named::kDown;
        case 'c': return Named::kRight;
        case 'd': return Named::kLeft;
        default: return Named::kNone;
    }
}

}  // namespace

int key::alt_letter(char letter) {
    bool is_letter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
    return is_letter ? alt_key(static_cast<unsigned char>(letter)) : 0;
}

void KeyDecoder::push(int key) {
    if (key != 0 && keys_.size() < kMaxQueued) keys_.push_back(key);
}

// The end of a paste is never lost to a full queue: it takes the last place instead.
void KeyDecoder::end_paste() {
    pasting_ = false;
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
        if (byte >= 0x40 && byte <= 0x7E) return;  // the final byte ends the dropped run
    }
    held_.push_back(static_cast<char>(byte));
    run(false);
    if (!held_.empty() && held_.size() >= kMaxHeld) {
        held_.clear();
        discarding_ = true;
    }
}

void KeyDecoder::timeout(int elapsed_ms) {
    if (held_.empty() && !discarding_ && !pasting_) return;
    if (elapsed_ms > 0) silence_ms_ += elapsed_ms;
    if (wait_ms() > 0) return;
    silence_ms_ = 0;
    if (pasting_) {  // its end never came: what is held of it goes
        held_.clear();
        end_paste();
        return;
    }
    discarding_ = false;
    run(true);
}

int KeyDecoder::wait_ms() const {
    if (pasting_) return kPasteSilenceMs > silence_ms_ ? kPasteSilenceMs - silence_ms_ : 0;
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
        Step s = step(held_, flush);
        if (s.need_more) return;
        held_.erase(0, s.used == 0 ? 1 : s.used);
        for (int i = 0; i < s.count; ++i) {
            if (s.keys[i] == kPasteStart) {
                pasting_ = true;
                pasted_ = 0;
            } else {
                push(s.keys[i]);
            }
        }
    }
}

// One character of a paste, or its end; false while what is held may still become the
// end. Text only: an Escape that does not begin the end is a pasted control byte.
bool KeyDecoder::paste_step() {
    std::string_view b = held_;
    if (static_cast<unsigned char>(b[0]) == kEsc) {
        if (b.size() < kPasteTerminator.size() && kPasteTerminator.starts_with(b)) return false;
        if (b.starts_with(kPasteTerminator)) {
            held_.erase(0, kPasteTerminator.size());
            end_paste();
            return true;
        }
    }
    int code = 0;
    if (static_cast<unsigned char>(b[0]) < 0x80) {
        code = b[0] == '\n' ? key::kEnter : static_cast<unsigned char>(b[0]);
        held_.erase(0, 1);
    } else {
        Step s = text(b, false);
        if (s.need_more) return false;
        code = s.count > 0 ? s.keys[0] : -1;  // -1: an invalid byte, dropped
        held_.erase(0, s.used == 0 ? 1 : s.used);
    }
    if (code >= 0 && pasted_ < kMaxPasted) {
        ++pasted_;
        push(key::pasted(code));
    }
    return true;
}

KeyDecoder::Step KeyDecoder::step(std::string_view b, bool flush) const {
    Step s;
    auto c0 = static_cast<unsigned char>(b[0]);
    if (c0 != kEsc) {
        if (c0 >= 0x80) return text(b, flush);
        s.emit(plain_key(c0));
        s.used = 1;
        return s;
    }
    if (b.size() == 1) {
        if (!flush) {
            s.need_more = true;
        } else {
            s.emit(27);
            s.used = 1;
        }
        return s;
    }
    auto c1 = static_cast<unsigned char>(b[1]);
    if (c1 == '[' || c1 == 'O') return sequence(b, flush, false);
    if (c1 == kEsc) {
        // ESC ESC [ ... is rxvt's Alt with a key; otherwise the first ESC is a key of its own.
        if (b.size() == 2 && !flush) {
            s.need_more = true;
            return s;
        }
        if (b.size() > 2 && (b[2] == '[' || b[2] == 'O')) {
            Step inner = sequence(b.substr(1), flush, true);
            if (!inner.need_more) inner.used += 1;
            return inner;
        }
        s.emit(27);
        s.used = 1;
        return s;
    }
    if (c1 >= 0x80) {
        s.used = 1;  // Alt with a non-ASCII character: the character alone
        return s;
    }
    int k = alt_key(c1);
    if (k == 0 && c1 < 0x20) {
        s.emit(27);  // Escape, then a control key that has no Alt form
        s.used = 1;
        return s;
    }
    s.emit(k);
    s.used = 2;
    return s;
}

// A character of 128 and above: UTF-8 (or Latin-1) to CP437; invalid bytes are dropped
// one at a time, so that the next valid character is still read.
KeyDecoder::Step KeyDecoder::text(std::string_view b, bool flush) const {
    Step s;
    auto c0 = static_cast<unsigned char>(b[0]);
    if (!options_.utf8) {
        s.emit(character(c0));
        s.used = 1;
        return s;
    }
    int need = 0;
    char32_t cp = 0;
    if (c0 >= 0xC2 && c0 <= 0xDF) {
        need = 1;
        cp = c0 & 0x1F;
    } else if (c0 >= 0xE0 && c0 <= 0xEF) {
        need = 2;
        cp = c0 & 0x0F;
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        need = 3;
        cp = c0 & 0x07;
    } else {
        s.used = 1;
        return s;
    }
    for (int k = 1; k <= need; ++k) {
        if (static_cast<std::size_t>(k) >= b.size()) {
            if (flush) {
                s.used = b.size();
            } else {
                s.need_more = true;
            }
            return s;
        }
        auto c = static_cast<unsigned char>(b[k]);
        unsigned char lo = 0x80, hi = 0xBF;
        if (k == 1) {  // no overlong forms, no surrogates, nothing past U+10FFFF
            if (c0 == 0xE0) lo = 0xA0;
            if (c0 == 0xED) hi = 0x9F;
            if (c0 == 0xF0) lo = 0x90;
            if (c0 == 0xF4) hi = 0x8F;
        }
        if (c < lo || c > hi) {
            s.used = static_cast<std::size_t>(k);
            return s;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    s.emit(character(cp));
    s.used = static_cast<std::size_t>(need) + 1;
    return s;
}

// ESC [ ... (CSI) or ESC O ... (SS3); alt when an extra Escape came first.
KeyDecoder::Step KeyDecoder::sequence(std::string_view b, bool flush, bool alt) const {
    Step s;
    const bool csi = b[1] == '[';
    auto intro_alone = [&] {  // nothing that belongs to a sequence followed the intro
        if (alt) s.emit(27);
        s.emit(alt_key(static_cast<unsigned char>(b[1])));
        s.used = 2;
        return s;
    };
    auto wait_or_drop = [&] {
        if (flush) {
            s.used = b.size();
        } else {
            s.need_more = true;
        }
        return s;
    };
    if (b.size() == 2) return flush ? intro_alone() : wait_or_drop();

    if (csi && b[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A ... ESC [ [ E
        if (b.size() == 3) return wait_or_drop();
        auto c = static_cast<unsigned char>(b[3]);
        if (c >= 'A' && c <= 'E') {
            s.emit(named_code(static_cast<Named>(static_cast<int>(Named::kF1) + (c - 'A')), alt ? kAlt : 0));
            s.used = 4;
        } else {
            s.used = (c >= 0x40 && c <= 0x7E) ? 4 : 3;
        }
        return s;
    }
    if (csi && b[2] == 'M') {  // an X10 mouse report: three raw bytes follow
        if (b.size() < 6) return wait_or_drop();
        s.used = 6;
        return s;
    }

    for (std::size_t i = 2; i < b.size(); ++i) {
        auto c = static_cast<unsigned char>(b[i]);
        if (c >= 0x30 && c <= 0x3F) continue;
        if (csi && c >= 0x20 && c <= 0x2F && c != '$') continue;
        if (c >= 0x40 && c <= 0x7E) {
            std::string_view params = b.substr(2, i - 2);
            s.emit(csi ? decode_csi(params, c, alt) : decode_ss3(params, c, alt));
            s.used = i + 1;
            return s;
        }
        if (csi && c == '$') {  // rxvt's Shift form, ESC [ 2 $
            s.emit(decode_csi(b.substr(2, i - 2), c, alt));
            s.used = i + 1;
            return s;
        }
        // A byte that cannot be part of a sequence: what came before it is dropped and
        // the byte is read again as a key of its own. Right after the intro, the intro
        // was Alt with "[" or "O" typed alone, unless a new sequence is starting.
        if (i == 2 && c != kEsc) return intro_alone();
        s.used = i;
        return s;
    }
    return wait_or_drop();
}

int KeyDecoder::decode_csi(std::string_view params, unsigned char final, bool alt) const {
    std::array<long, 4> p;
    int count = 0;
    if (!parse_params(params, p, count)) return 0;
    const int extra = alt ? kAlt : 0;

    switch (final) {
        case '~': case '^': case '$': case '@': {
            if (p[0] == 200 && count == 1 && final == '~' && !alt) return kPasteStart;
            if (p[0] == 27 && count == 3 && final == '~')  // xterm's modifyOtherKeys
                return character_key(p[2], xterm_mods(p[1]) | extra);
            int mods = extra;
            if (final == '~' && count >= 2) mods |= xterm_mods(p[1]);
            if (final == '^') mods |= kCtrl;
            if (final == '$') mods |= kShift;
            if (final == '@') mods |= kCtrl | kShift;
            Named k = tilde_key(p[0], options_.rxvt, mods);
            return named_code(k, mods);
        }
        case 'u':
            return character_key(p[0], (count >= 2 ? xterm_mods(p[1]) : 0) | extra);
        case 'a': case 'b': case 'c': case 'd':
            if (count > 1 || p[0] >= 0) return 0;
            return named_code(rxvt_arrow(final), kShift | extra);
        default:
            break;
    }
    Named k = letter_key(final);
    if (k == Named::kNone) return 0;
    int mods = extra | (count >= 2 ? xterm_mods(p[1]) : 0);
    return named_code(k, mods);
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
        case 'M': return (mods & kAlt) ? -28 : 13;  // keypad Enter
        case 'X': return (mods & kAlt) ? alt_key('=') : '=';
        case 'I': return (mods & kAlt) ? -165 : 9;
        case 'a': case 'b': case 'c': case 'd':
            return named_code(rxvt_arrow(final), kCtrl | mods);
        default:
            break;
    }
    Named k = letter_key(final);
    if (k == Named::kBackTab) return 0;
    return named_code(k, mods);
}

}  // namespace sk
