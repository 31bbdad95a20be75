// The pieces every export format writes with: code page 437 bytes as UTF-8 (the screen
// kit's glyph table), dates, the blanks of a text field, and the posting line that the
// journal and beancount share. A writer puts its text straight into the output: room()
// gives it the bytes, the put_* functions fill them and return where they end, done()
// gives back the rest; nothing is made in a string on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dostext/date.hpp"
#include "dostext/utf8.hpp"
#include "ledger/dated_records.hpp"
#include "ledger/record.hpp"

namespace exporter {

using ledger::Record;

// Each code page 437 byte's UTF-8, at most three bytes, kept in four so that it is copied
// in one move.
struct Glyphs {
    char bytes[256][4];
    std::uint8_t length[256];
    bool own[256];  // the byte is its own UTF-8
};
const Glyphs& glyphs();

inline std::uint8_t byte_of(char c) { return static_cast<std::uint8_t>(c); }

// The byte's glyph at p, which has room for four bytes; returns its end.
inline char* put_glyph(char* p, char c, const Glyphs& g) {
    std::memcpy(p, g.bytes[byte_of(c)], 4);
    return p + g.length[byte_of(c)];
}

// Whether the byte's glyph is the one ASCII character ch.
inline bool glyph_is(char c, char ch, const Glyphs& g) {
    return g.length[byte_of(c)] == 1 && g.bytes[byte_of(c)][0] == ch;
}

inline char* put_text(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// n bytes more at the end of out, to be written from the pointer returned; done() then
// gives back the part not used.
inline char* room(std::string& out, std::size_t n) {
    const std::size_t at = out.size();
    out.resize(at + n);
    return out.data() + at;
}
inline void done(std::string& out, const char* end) { out.resize(static_cast<std::size_t>(end - out.data())); }

// Space for a text that goes into the output in pieces (an account written before it is
// known whether it is declared): on the stack for any record of ordinary size.
class Scratch {
public:
    explicit Scratch(std::size_t size) : p_(size <= sizeof stack_ ? stack_ : (heap_.resize(size), heap_.data())) {}
    char* begin() { return p_; }

private:
    char stack_[2048];
    std::string heap_;
    char* p_;
};

// "2024-03-05" at p, which has room for kIsoDateRoom bytes; returns its end.
constexpr std::size_t kIsoDateRoom = 40;  // a date of any year the ints can hold
char* put_iso_date(char* p, const dos::Date& d);
inline char* put_iso_date(char* p, const Record& r) { return put_iso_date(p, ledger::date_of(r)); }
inline std::string iso_date(const Record& r) { return ledger::iso_date(ledger::date_of(r)); }

// A text field's byte as the formats read it: NUL (shown as a blank) and 255 (a no-break
// space, which hledger reads as a blank) are blanks.
inline char blanked(char c) { return c == '\0' || c == '\xff' ? ' ' : c; }

// A text field without blanks at either end (NUL and 255 among them) at p, each other byte
// as put(p, byte) writes it (its glyph, or what the format has instead), returning the end.
// Room for what put writes for each byte.
template <typename Put>
char* put_trimmed(char* p, std::string_view field, Put put) {
    char* const start = p;
    for (char c : field) {
        c = blanked(c);
        if (c == ' ' && p == start) continue;
        p = put(p, c);
    }
    while (p > start && p[-1] == ' ') --p;  // a blank's glyph is the one byte " "
    return p;
}

// Code points of a UTF-8 text, for lining up the amounts.
using dos::code_points;

// A record's amount, or the other side of it: the amount negated ("-" off, or on unless
// it is zero).
struct Amount {
    bool minus = false;  // a "-" in front of digits
    std::string_view digits;
};
inline Amount as_is(std::string_view amount) { return {false, amount}; }
inline Amount negated(std::string_view amount) {
    if (!amount.empty() && amount[0] == '-') return {false, amount.substr(1)};
    return {amount.find_first_not_of("0.") != std::string_view::npos, amount};
}

// How a format writes a posting line: its indent, and the currency's sign before the
// amount or its name after it.
struct Posting {
    std::string_view indent, before, after;
};

// A posting line: the indent, the account (of width code points), blanks up to the column
// where the amount ends (two at least), the amount. Room for the account, the amount and
// 64 bytes. Inline, so that the style's texts are copied as the constants they are.
inline char* put_posting(char* p, const Posting& style, std::string_view account, std::size_t width, Amount amount) {
    constexpr std::size_t kAccountColumn = 38;  // code points from the indent to the amount
    constexpr std::size_t kAmountWidth = 12;
    p = put_text(p, style.indent);
    p = put_text(p, account);
    std::size_t pad = width + 2 < kAccountColumn ? kAccountColumn - width : 2;
    const std::size_t money = style.before.size() + (amount.minus ? 1 : 0) + amount.digits.size();
    if (money < kAmountWidth) pad += kAmountWidth - money;
    std::memset(p, ' ', pad);
    p += pad;
    p = put_text(p, style.before);
    if (amount.minus) *p++ = '-';
    p = put_text(p, amount.digits);
    p = put_text(p, style.after);
    *p++ = '\n';
    return p;
}

}  // namespace exporter
