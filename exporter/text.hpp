// The pieces every export format writes with: code page 437 bytes as UTF-8 (the screen
// kit's glyph table), dates, the blanks of a text field, and the posting line that the
// journal and beancount share. A writer puts its text straight into the output: its room()
// gives the bytes, the put_* functions fill them and return where they end, its done()
// keeps what they wrote; nothing is made in a string on the way.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dostext/date.hpp"
#include "dostext/utf8.hpp"
#include "ledger/dated_records.hpp"
#include "ledger/record.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace exporter {

using ledger::Record;
using ledger::RecordView;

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

// The text at p; returns its end. A short text (a field's) is copied in two moves that may
// overlap, without a call.
inline char* put_text(char* p, std::string_view s) {
    const char* from = s.data();
    const std::size_t n = s.size();
    if (n > 32) {
        std::memcpy(p, from, n);
    } else if (n >= 16) {
        std::memcpy(p, from, 16);
        std::memcpy(p + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(p, from, 8);
        std::memcpy(p + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(p, from, 4);
        std::memcpy(p + n - 4, from + n - 4, 4);
    } else if (n > 0) {
        p[0] = from[0];
        p[n / 2] = from[n / 2];
        p[n - 1] = from[n - 1];
    }
    return p + n;
}

#if defined(__SSE2__)
// Which of the sixteen bytes are not printable ASCII or are one of the marked ones, a bit
// each.
template <char... Marked>
[[gnu::always_inline]] inline unsigned off_bits(__m128i v) {
    // One more, as signed bytes: 127 and those from 128 on come out negative, below the
    // blank's 33 with those below the blank.
    __m128i off = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(' ' + 1));
    ((off = _mm_or_si128(off, _mm_cmpeq_epi8(v, _mm_set1_epi8(Marked)))), ...);
    return static_cast<unsigned>(_mm_movemask_epi8(off));
}
template <char... Marked>
inline bool plain_block(__m128i v) {
    return off_bits<Marked...>(v) == 0;
}
inline std::int32_t load32(const char* p) {
    std::int32_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}
#endif

// A text of a padded record (ledger::RecordView::padded), loaded whole in one step: its
// bytes and those after it up to kTextPadding, so that whether it is plain and its copy
// take no branch on its length. It is at most kTextPadding bytes (fits()).
class PaddedText {
public:
    static constexpr std::size_t kBytes = ledger::kTextPadding;
    static bool fits(std::string_view s) { return s.size() <= kBytes; }

    explicit PaddedText(std::string_view s) : size_(s.size()) {
#if defined(__SSE2__)
        lo_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data()));
        hi_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + 16));
#else
        text_ = s;
#endif
    }
    std::size_t size() const { return size_; }
    // Whether it is plain_text<Marked...>.
    template <char... Marked>
    [[gnu::always_inline]] bool plain() const;
    // Whether each of its bytes is one of those given.
    template <char... Bytes>
    [[gnu::always_inline]] bool all_of() const;
    // Its bytes at p, which has room for kBytes; returns their end.
    char* put(char* p) const {
#if defined(__SSE2__)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), lo_);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), hi_);
        return p + size_;
#else
        return put_text(p, text_);
#endif
    }

private:
    std::size_t size_;
#if defined(__SSE2__)
    __m128i lo_, hi_;
#else
    std::string_view text_;
#endif
};

// Whether every byte of the text is its own glyph, which are the bytes of printable ASCII
// (32 to 126), and none is one of the marked ones: a text that a format writes as it
// stands. Sixteen bytes a step where the processor compares them so (SSE2); a shorter text
// in one step, its bytes loaded in parts that may overlap.
template <char... Marked>
inline bool plain_text(std::string_view s) {
    const char* p = s.data();
    const std::size_t n = s.size();
#if defined(__SSE2__)
    auto load = [](const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16)
            if (!plain_block<Marked...>(load(p + i))) return false;
        return plain_block<Marked...>(load(p + n - 16));
    }
    if (n >= 8) {
        const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8));
        return plain_block<Marked...>(_mm_unpacklo_epi64(head, tail));
    }
    if (n >= 4) {
        const std::int32_t head = load32(p), tail = load32(p + n - 4);
        return plain_block<Marked...>(_mm_set_epi32(head, tail, head, tail));
    }
    if (n > 0) {
        const auto word =
            static_cast<std::int32_t>(byte_of(p[0]) | std::uint32_t{byte_of(p[n / 2])} << 8 |
                                      std::uint32_t{byte_of(p[n - 1])} << 16 | std::uint32_t{byte_of(p[0])} << 24);
        return plain_block<Marked...>(_mm_set1_epi32(word));
    }
    return true;
#else
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = byte_of(p[i]);
        if (b < 32 || b > 126 || ((p[i] == Marked) || ...)) return false;
    }
    return true;
#endif
}

template <char... Bytes>
inline bool PaddedText::all_of() const {
#if defined(__SSE2__)
    const unsigned own = size_ >= kBytes ? ~0u : (1u << size_) - 1;
    auto bits = [](__m128i v) {
        __m128i in = _mm_setzero_si128();
        ((in = _mm_or_si128(in, _mm_cmpeq_epi8(v, _mm_set1_epi8(Bytes)))), ...);
        return static_cast<unsigned>(_mm_movemask_epi8(in));
    };
    return ((bits(lo_) | bits(hi_) << 16) & own) == own;
#else
    for (char c : text_)
        if (((c != Bytes) && ...)) return false;
    return true;
#endif
}

template <char... Marked>
inline bool PaddedText::plain() const {
#if defined(__SSE2__)
    // The bits of its own bytes only, which the padding's do not touch.
    const unsigned own = size_ >= kBytes ? ~0u : (1u << size_) - 1;
    if (size_ <= 16) return (off_bits<Marked...>(lo_) & own) == 0;  // most fields
    return ((off_bits<Marked...>(lo_) | off_bits<Marked...>(hi_) << 16) & own) == 0;
#else
    return plain_text<Marked...>(text_);
#endif
}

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

// Two decimal digits of 0 to 99 at p; returns their end.
inline char* put_two_digits(char* p, int n) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::memcpy(p, kPairs + 2 * static_cast<std::size_t>(n), 2);
    return p + 2;
}

// "2024-03-05" at p, which has room for kIsoDateRoom bytes; returns its end.
constexpr std::size_t kIsoDateRoom = 40;              // a date of any year the ints can hold
char* put_odd_iso_date(char* p, const dos::Date& d);  // one outside 0000-00-00 to 9999-99-99
inline char* put_iso_date(char* p, const dos::Date& d) {
    if (d.year < 0 || d.year > 9999 || d.month < 0 || d.month > 99 || d.day < 0 || d.day > 99) {
        return put_odd_iso_date(p, d);
    }
    p = put_two_digits(p, d.year / 100);
    p = put_two_digits(p, d.year % 100);
    *p++ = '-';
    p = put_two_digits(p, d.month);
    *p++ = '-';
    return put_two_digits(p, d.day);
}
inline char* put_iso_date(char* p, const RecordView& r) { return put_iso_date(p, ledger::date_of(r)); }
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
    bool zero = true;
    for (char c : amount) zero &= c == '0' || c == '.';
    return {!zero, amount};
}

// How a format writes a posting line: its indent, and the currency's sign before the
// amount or its name after it.
struct Posting {
    std::string_view indent, before, after;
};

// n blanks at p, which has room for 64 at least; returns their end. As many as a posting
// line has are put in one fixed move, without a call.
inline char* put_blanks(char* p, std::size_t n) {
    constexpr std::size_t kAtOnce = 64;
    if (n > kAtOnce) {
        std::memset(p, ' ', n);
    } else {
        static constexpr char kBlanks[kAtOnce + 1] = "                                                                ";
        std::memcpy(p, kBlanks, kAtOnce);
    }
    return p + n;
}

// A posting line: the indent, the account (of width code points), blanks up to the column
// where the amount ends (two at least), the amount. Room for the indent, the account, the
// amount and 64 bytes. Inline, so that the style's texts are copied as the constants they are.
// The blanks of a posting line between an account of width code points and an amount of
// money ones: up to the column where the amount ends (two at least).
constexpr std::size_t kAccountColumn = 38;  // code points from the indent to the amount
constexpr std::size_t kAmountWidth = 12;
inline std::size_t posting_pad(std::size_t width, std::size_t money) {
    std::size_t pad = width + 2 < kAccountColumn ? kAccountColumn - width : 2;
    if (money < kAmountWidth) pad += kAmountWidth - money;
    return pad;
}

inline char* put_posting(char* p, const Posting& style, std::string_view account, std::size_t width, Amount amount) {
    p = put_text(p, style.indent);
    p = put_text(p, account);
    const std::size_t money = style.before.size() + (amount.minus ? 1 : 0) + amount.digits.size();
    p = put_blanks(p, posting_pad(width, money));
    p = put_text(p, style.before);
    if (amount.minus) *p++ = '-';
    p = put_text(p, amount.digits);
    p = put_text(p, style.after);
    *p++ = '\n';
    return p;
}

// The start of the posting lines of one account, kept with blanks after it: the indent, the
// account and the blanks up to the amount go out in one fixed move, for an indent and
// account of up to kLongest bytes (fits()).
class PostingStart {
public:
    static constexpr std::size_t kLongest = 30;

    PostingStart() = default;
    PostingStart(const Posting& style, std::string_view account, std::size_t width)
        : bytes_(std::string(style.indent) + std::string(account)), size_(bytes_.size()), width_(width) {
        bytes_.resize(std::max(kMove, size_), ' ');
    }
    bool fits() const { return size_ <= kLongest; }
    // At p, which has room for kMove bytes, before an amount of money code points; returns
    // the end.
    char* put(char* p, std::size_t money) const {
        std::memcpy(p, bytes_.data(), kMove);
        return p + size_ + posting_pad(width_, money);
    }

private:
    static constexpr std::size_t kMove = 80;  // kLongest and the most blanks a posting has
    static_assert(kMove >= kLongest + kAccountColumn + kAmountWidth);

    std::string bytes_;
    std::size_t size_ = 0, width_ = 0;
};

// put_posting for a start that fits and a padded amount: the amount is digits after a minus
// when minus is set. Room for 128 bytes and the currency.
inline char* put_posting(char* p, const Posting& style, const PostingStart& start, bool minus,
                         const PaddedText& digits) {
    p = start.put(p, style.before.size() + (minus ? 1 : 0) + digits.size());
    p = put_text(p, style.before);
    *p = '-';
    p += minus ? 1 : 0;
    p = digits.put(p);
    p = put_text(p, style.after);
    *p++ = '\n';
    return p;
}

// What a writer keeps for each of the texts met lately (the accounts of the categories),
// by the text: the bytes of one of up to 16 as two words, in a table of slots that a
// text's hash picks, each holding the last text that came to it. So it stays the same size
// however many texts there are; a text that is not there is looked up the long way, and
// remembered.
template <typename Value>
class TextCache {
public:
    static constexpr std::size_t kLongest = 16;

    // What the text's slot holds, if the slot holds the text; a padded text (that of a
    // padded record) is loaded whole.
    const Value* find(std::string_view text, bool padded) const {
        if (text.size() > kLongest) return nullptr;
        const Key key = key_of(text, padded);
        const Slot& slot = slots_[slot_of(key)];
        return slot.used && slot.key == key ? &slot.value : nullptr;
    }
    // The value kept for the text; valid until the next call.
    const Value& remember(std::string_view text, Value value) {
        if (text.size() > kLongest) return *(longer_ = std::move(value));
        const Key key = key_of(text, false);
        Slot& slot = slots_[slot_of(key)];
        slot = {key, std::move(value), true};
        return slot.value;
    }

private:
    struct Key {
        std::uint64_t low = 0, high = 0, size = 0;
        bool operator==(const Key&) const = default;
    };
    struct Slot {
        Key key;
        Value value;
        bool used = false;
    };
    static constexpr std::size_t kSlots = 1024;

    // A padded text's 16 bytes are loaded whole, those past its end cleared by a mask.
    static Key key_of(std::string_view text, bool padded) {
        Key key;
        key.size = text.size();
#if defined(__SSE2__) && defined(__x86_64__)
        static constexpr unsigned char kMasks[2 * kLongest] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        if (padded) {
            const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kMasks + kLongest - text.size()));
            const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data())), mask);
            key.low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
            key.high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
            return key;
        }
#endif
        unsigned char bytes[kLongest] = {};
        if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
        std::memcpy(&key.low, bytes, 8);
        std::memcpy(&key.high, bytes + 8, 8);
        return key;
    }
    static std::size_t slot_of(const Key& key) {
        const std::uint64_t h = (key.low * 0x9E3779B97F4A7C15ull) ^ (key.high * 0xC2B2AE3D27D4EB4Full) ^ key.size;
        return static_cast<std::size_t>(h >> 54) % kSlots;
    }

    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
    std::optional<Value> longer_;  // that of the last text too long for a slot
};

}  // namespace exporter
