#include "ledger/record.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "dostext/line_reader.hpp"
#include "dostext/text.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ledger {

namespace {

constexpr std::size_t kAmountStart = kMonthWidth + kDayWidth;    // column 9
constexpr std::size_t kAmountEnd = kAmountStart + kAmountWidth;  // just past column 23
constexpr std::string_view kDaysAbove28 = "303232332323";
constexpr std::string_view kNames = "JanFebMarAprMayJunJulAugSepOctNovDec";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Three letters as one number, for the month names.
constexpr std::uint32_t month_key(char a, char b, char c) {
    return std::uint32_t{static_cast<unsigned char>(a)} << 16 | std::uint32_t{static_cast<unsigned char>(b)} << 8 |
           std::uint32_t{static_cast<unsigned char>(c)};
}

// The month whose name the three letters are, in any case; 0 for none.
int month_of(char a, char b, char c) {
    // A letter with bit 5 set is its lower case, and no byte but a letter gives a letter so.
    const std::uint32_t key =
        month_key(static_cast<char>(a | 0x20), static_cast<char>(b | 0x20), static_cast<char>(c | 0x20));
    switch (key) {
        case month_key('j', 'a', 'n'): return 1;
        case month_key('f', 'e', 'b'): return 2;
        case month_key('m', 'a', 'r'): return 3;
        case month_key('a', 'p', 'r'): return 4;
        case month_key('m', 'a', 'y'): return 5;
        case month_key('j', 'u', 'n'): return 6;
        case month_key('j', 'u', 'l'): return 7;
        case month_key('a', 'u', 'g'): return 8;
        case month_key('s', 'e', 'p'): return 9;
        case month_key('o', 'c', 't'): return 10;
        case month_key('n', 'o', 'v'): return 11;
        case month_key('d', 'e', 'c'): return 12;
        default: return 0;
    }
}

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!is_digit(c)) return false;
    return true;
}

// Which of a line's first 128 bytes are text (neither a blank nor a NUL byte) and which
// are NUL bytes, one bit each, so that a field's blanks come off both ends in a few steps
// instead of a byte at a time; a field that reaches past those bytes is trimmed as before.
class TextBits {
public:
    explicit TextBits(std::string_view line) : line_(line) {
        const std::size_t n = std::min(line.size(), kCovered);
        for (std::size_t at = 0; at < n; at += 64)
            bits_of(line.data() + at, std::min<std::size_t>(n - at, 64), text_[at / 64], nul_[at / 64]);
    }

    // Columns [from, from + width) of the line without the blanks and NUL bytes at either
    // end; those past its end read as blanks.
    std::string_view trimmed(std::size_t from, std::size_t width) const {
        if (from >= line_.size()) return {};
        const std::size_t n = std::min(width, line_.size() - from);
        if (from + n > kCovered || n > 64) return dos::trimmed(line_.substr(from, n));
        const std::uint64_t bits = window(text_, from, n);
        if (bits == 0) return {};
        const auto first = static_cast<std::size_t>(std::countr_zero(bits));
        const auto end = 64 - static_cast<std::size_t>(std::countl_zero(bits));
        return {line_.data() + from + first, end - first};
    }

    // Whether columns [from, from + width) hold a NUL byte.
    bool has_nul(std::size_t from, std::size_t width) const {
        if (from >= line_.size()) return false;
        const std::size_t n = std::min(width, line_.size() - from);
        if (from + n > kCovered || n > 64) return line_.substr(from, n).find('\0') != std::string_view::npos;
        return window(nul_, from, n) != 0;
    }

private:
    static constexpr std::size_t kCovered = 128;

    // The bits of the n bytes at p, n at most 64: sixteen bytes at a time where the processor
    // compares them so (SSE2), else eight at a time in a word, and the rest one by one.
    static void bits_of(const char* p, std::size_t n, std::uint64_t& text, std::uint64_t& nul) {
        std::uint64_t t = 0, z = 0;
        std::size_t i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= n; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i is_nul = _mm_cmpeq_epi8(bytes, _mm_setzero_si128());
            const __m128i is_blank = _mm_or_si128(is_nul, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
            t |= std::uint64_t{static_cast<std::uint16_t>(~_mm_movemask_epi8(is_blank))} << i;
            z |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_nul))} << i;
        }
#else
        if constexpr (std::endian::native == std::endian::little) {
            for (; i + 8 <= n; i += 8) {
                std::uint64_t x;
                std::memcpy(&x, p + i, sizeof x);
                t |= gathered(not_zero(x & 0xDFDFDFDFDFDFDFDFull)) << i;  // a blank made a NUL
                z |= gathered(~not_zero(x) & 0x8080808080808080ull) << i;
            }
        }
#endif
        for (; i < n; ++i) {
            if (!dos::is_blank(p[i])) t |= std::uint64_t{1} << i;
            if (p[i] == '\0') z |= std::uint64_t{1} << i;
        }
        text = t;
        nul = z;
    }
#if !defined(__SSE2__)
    // The high bit of each byte of x that is not 0.
    static std::uint64_t not_zero(std::uint64_t x) {
        return (((x & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | x) & 0x8080808080808080ull;
    }
    // The high bits of the eight bytes as the low eight bits, byte k's as bit k.
    static std::uint64_t gathered(std::uint64_t high_bits) { return ((high_bits >> 7) * 0x0102040810204080ull) >> 56; }
#endif
    // Bits [from, from + n) of the set as bits [0, n), n at most 64 and from + n at most 128.
    static std::uint64_t window(const std::uint64_t* bits, std::size_t from, std::size_t n) {
        const std::size_t word = from / 64, shift = from % 64;
        std::uint64_t w = bits[word] >> shift;
        if (shift != 0) w |= bits[word + 1] << (64 - shift);
        return n < 64 ? w & ((std::uint64_t{1} << n) - 1) : w;
    }

    std::string_view line_;
    // One word more, always 0, for a window that reaches into it.
    std::uint64_t text_[kCovered / 64 + 1] = {};
    std::uint64_t nul_[kCovered / 64 + 1] = {};
};

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The number reading of the text written back as its number, without the 32-bit limit: the
// whole-dollar part of any amount is shown as typed, never wrapped or capped. A minus
// followed by nothing but zeros gives "-0".
std::string whole_number(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    while (i < s.size() && s[i] == '0') ++i;
    std::string digits;
    for (; i < s.size() && is_digit(s[i]); ++i) digits += s[i];
    if (digits.empty()) return negative && i == s.size() ? "-0" : "0";
    return negative ? "-" + digits : digits;
}

// group_thousands on the written number.
std::string group(const std::string& written) {
    const std::size_t digits = written.size() - (written.front() == '-' ? 1 : 0);
    if (digits < 4) return written;
    std::string s = written;
    s.insert(s.size() - 3, ",");
    if (digits >= 7) s.insert(s.size() - 7, ",");
    return s;
}

// The amount as plain decimal text would give it: sign, digits without leading zeros, cents;
// empty when the text is not a plain decimal ("1,234.00", "1e3.00").
std::string plain_value(std::string_view text) {
    std::string_view t = dos::trimmed(text);
    const bool negative = !t.empty() && t[0] == '-';
    if (negative) t.remove_prefix(1);
    if (t.size() < 3 || t[t.size() - 3] != '.') return {};
    std::string_view digits = t.substr(0, t.size() - 3);
    const std::string_view cents = t.substr(t.size() - 2);
    if ((!digits.empty() && !all_digits(digits)) || !all_digits(cents)) return {};
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) digits = "0";
    const bool zero = digits == "0" && cents == "00";
    return (negative && !zero ? "-" : "") + std::string(digits) + "." + std::string(cents);
}

// The value of a plain amount column as out: amount is the column's text without the
// blanks around it, and plain when the column holds no NUL byte and its text is an
// optional "-", digits, a point and two digits up to the column's end. shown_amount shows
// such a column as this and plain_value reads it so, which is why it needs no warning.
// The common amount is its text as it stands; one with leading zeros, or a minus before a
// zero, is written in value. False for any other column.
bool plain_amount(std::string_view amount, bool at_end, std::string& value, std::string_view& out) {
    const bool negative = !amount.empty() && amount[0] == '-';
    const std::string_view number = amount.substr(negative ? 1 : 0);
    if (!at_end || number.size() < 3) return false;
    const std::size_t point = number.size() - 3;
    if (number[point] != '.' || !is_digit(number[point + 1]) || !is_digit(number[point + 2])) return false;
    std::size_t digits = 0;
    while (digits < point && number[digits] == '0') ++digits;
    for (std::size_t i = digits; i < point; ++i)
        if (!is_digit(number[i])) return false;
    if (digits == 0 && point > 0) {  // the common amount: the text as it is
        out = amount;
        return true;
    }
    const bool zero = digits == point && number[point + 1] == '0' && number[point + 2] == '0';
    value.clear();
    if (negative && !zero) value += '-';
    if (digits == point) {
        value += '0';
    } else {
        value.append(number.data() + digits, point - digits);
    }
    value.append(number.data() + point, 3);
    out = value;
    return true;
}

// The amount column as the recorder writes the common amount: blanks, an optional "-",
// digits without a leading zero, a point and two digits ending at column 23, then a blank.
// Its bytes are looked at together, columns 9-24 in one step where the processor compares
// sixteen bytes at once (SSE2), instead of one by one. out is then the amount as it stands,
// as plain_amount gives it.
bool common_amount(std::string_view line, std::string_view& out) {
    if (line.size() <= kAmountEnd || line[kAmountEnd] != ' ') return false;
    const char* p = line.data() + kAmountStart;
    unsigned blank = 0, digit = 0, minus = 0;  // bit i: column 9 + i
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    blank = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    // Compared as signed bytes, those from 128 on are below '0'.
    digit = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)))));
    minus = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
#else
    for (unsigned i = 0; i < 16; ++i) {
        blank |= static_cast<unsigned>(p[i] == ' ') << i;
        digit |= static_cast<unsigned>(is_digit(p[i])) << i;
        minus |= static_cast<unsigned>(p[i] == '-') << i;
    }
#endif
    constexpr unsigned kColumn = (1u << kAmountWidth) - 1;
    constexpr unsigned kPoint = kAmountWidth - 3;  // the point's bit; the cents' two follow
    const unsigned filled = ~blank & kColumn;
    if (filled == 0) return false;
    const auto first = static_cast<unsigned>(std::countr_zero(filled));
    if (filled != (kColumn & ~((1u << first) - 1))) return false;  // a blank inside
    if (p[kPoint] != '.' || (digit >> (kPoint + 1) & 3u) != 3u) return false;
    const unsigned whole = filled & ~(minus & (1u << first)) & ((1u << kPoint) - 1);
    if (whole == 0 || (digit & whole) != whole || p[std::countr_zero(whole)] == '0') return false;
    out = line.substr(kAmountStart + first, kAmountWidth - first);
    return true;
}

// The date columns as the recorder writes them: a blank and a month name, two blanks, the
// day right-aligned in columns 7-8, a day of the month in the year.
bool common_date(const char* line, int year, RecordView& r) {
    if (line[0] != ' ' || line[4] != ' ' || line[5] != ' ') return false;
    r.month = month_of(line[1], line[2], line[3]);
    const char tens = line[6], ones = line[7];
    if (r.month == 0 || !is_digit(ones) || (tens != ' ' && !is_digit(tens))) return false;
    r.day = (tens == ' ' ? 0 : 10 * (tens - '0')) + (ones - '0');
    return r.day >= 1 && (r.day <= 28 || r.day <= days_in_month(r.month, year));
}

#if defined(__SSE2__)
// The bits of the text of the line at p (bytes that are neither blanks nor NUL), and where
// it ends, at its first CR or LF: sixteen bytes a step, in one pass. False when it does not
// end in the first 128 bytes, which must be readable.
bool scan_line(const char* p, std::uint64_t (&text)[2], std::size_t& end) {
    text[0] = text[1] = 0;
#pragma GCC unroll 8
    for (std::size_t at = 0; at < 128; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const __m128i blank =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
        const auto ends = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')))));
        // The bytes from the line end on are not the line's.
        const unsigned in_line = ends == 0 ? 0xFFFFu : (1u << std::countr_zero(ends)) - 1;
        const auto bits = static_cast<unsigned>(~_mm_movemask_epi8(blank)) & in_line;
        text[at / 64] |= std::uint64_t{bits} << (at % 64);
        if (ends != 0) {
            end = at + static_cast<std::size_t>(std::countr_zero(ends));
            return true;
        }
    }
    return false;
}
#endif

}  // namespace

std::size_t common_record(std::string_view block, int year, RecordView& r, std::size_t& length) {
#if defined(__SSE2__)
    if (block.size() < kCommonBlock) return 0;
    const char* p = block.data();
    std::uint64_t text[2];
    std::size_t end = 0;
    if (!scan_line(p, text, end) || end <= kAmountEnd || !common_date(p, year, r)) return 0;
    const std::string_view line(p, end);
    if (!common_amount(line, r.amount)) return 0;
    // Columns [from, from + width) without the blanks at either end, as TextBits::trimmed
    // gives them (the bits past the line's end are clear); an empty one too stands in the
    // block, where its padding can be read.
    auto field = [&](std::size_t from, std::size_t width) {
        const std::size_t word = from / 64, shift = from % 64;
        std::uint64_t bits = text[word] >> shift;
        if (shift != 0 && word == 0) bits |= text[1] << (64 - shift);
        bits &= (std::uint64_t{1} << width) - 1;
        if (bits == 0) return block.substr(from, 0);
        const auto first = static_cast<std::size_t>(std::countr_zero(bits));
        const auto last = 63 - static_cast<std::size_t>(std::countl_zero(bits));
        return std::string_view(p + from + first, last - first + 1);
    };
    r.person = field(kAmountEnd, kPersonWidth);
    r.item = field(kAmountEnd + kPersonWidth, kItemWidth);
    r.category = field(kAmountEnd + kPersonWidth + kItemWidth, kCategoryWidth);
    // No text after the record's columns.
    constexpr std::size_t kRecordEnd = kAmountEnd + kPersonWidth + kItemWidth + kCategoryWidth;
    static_assert(kRecordEnd > 64 && kRecordEnd < 128);
    if ((text[1] >> (kRecordEnd - 64)) != 0) return 0;
    r.year = year;
    r.padded = true;  // the line ends within the first 128 bytes of the block's kCommonBlock
    length = end;
    return end + (p[end] == '\r' && p[end + 1] == '\n' ? 2 : 1);
#else
    (void)block;
    (void)year;
    (void)r;
    (void)length;
    return 0;
#endif
}

void copy_record(const RecordView& view, Record& record) {
    record.year = view.year;
    record.month = view.month;
    record.day = view.day;
    record.amount.assign(view.amount);  // which may be record.amount's own text
    record.person.assign(view.person);
    record.item.assign(view.item);
    record.category.assign(view.category);
}

bool blank_line(std::string_view line) {
    for (char c : line)
        if (!dos::is_blank(c)) return false;
    return true;
}

int leap_year(int y) {
    if (y % 4 == 0 && y % 100 != 0) return 1;
    if (y % 100 == 0 && (y / 100) % 4 == 0) return 1;
    return 0;
}

int days_in_month(int m, int y) {
    const int above = m >= 1 && m <= 12 ? kDaysAbove28[static_cast<std::size_t>(m - 1)] - '0' : 0;
    return 28 + above + (m == 2 ? leap_year(y) : 0);
}

std::string month_name(int m) {
    if (m < 1 || m > 12) return {};
    return std::string(kNames.substr(3 * static_cast<std::size_t>(m - 1), 3));
}

int month_number(std::string_view letters) {
    if (letters.size() != 3) return 0;
    return month_of(letters[0], letters[1], letters[2]);
}

std::string month_field(int month) { return " " + month_name(month); }

std::string day_field(std::string_view day_text) { return "  " + std::string(day_text); }

std::string amount_field(std::string_view amount) {
    if (amount.size() >= kAmountWidth) return std::string(amount);
    return std::string(kAmountWidth - amount.size(), ' ') + std::string(amount);
}

std::string text_field(std::string_view text, std::size_t width) {
    std::string f(kTextIndent, ' ');
    f.append(text.substr(0, width > kTextIndent ? width - kTextIndent : 0));
    f.resize(width, ' ');
    return f;
}

std::string file_safe(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\0' || c == '\n' || c == '\r' || c == dos::kEndOfFile) c = ' ';
    return out;
}

std::string record_line(const RecordFields& f) {
    std::string line;
    for (const std::string* field : {&f.month, &f.day, &f.amount, &f.person, &f.item, &f.category}) {
        line += file_safe(*field);
    }
    return line + "\r\n";
}

void complete_decimals(std::string& s) {
    const std::size_t p = s.find('.');
    if (p == std::string::npos) {
        s += ".00";
    } else if (p + 1 == s.size()) {
        s += "00";
    } else if (p + 2 == s.size()) {
        s += "0";
    }
}

std::string group_thousands(long long n) { return group(std::to_string(n)); }

std::string shown_amount(std::string_view amount) {
    const std::size_t cut = amount.size() >= 3 ? amount.size() - 3 : 0;
    const std::string_view cents = amount.substr(cut);
    // "-0" (a minus and only zeros) keeps its sign when the cents are not zero: -.50 shows
    // as $-0.50, as the file holds it.
    std::string whole = whole_number(amount.substr(0, cut));
    if (whole == "-0" && cents.find_first_of("123456789") == std::string_view::npos) whole = "0";
    std::string d = "$" + dos::trim_left(group(whole) + std::string(cents));
    while (!d.empty() && dos::is_blank(d.back())) d.pop_back();
    complete_decimals(d);
    return d;
}

std::string amount_value(std::string_view field, std::string* warning) {
    if (field.size() < 3) return {};
    const std::string_view cents = field.substr(field.size() - 3);
    if (cents[0] != '.' || !is_digit(cents[1]) || !is_digit(cents[2])) return {};

    const std::string shown = shown_amount(field);
    std::string amount;
    for (char c : shown)
        if (c != '$' && c != ',') amount += c;
    if (warning != nullptr && plain_value(field) != plain_value(amount)) {
        *warning = "the amount " + quoted(dos::trimmed(field)) + " is exported as " + amount +
                   ", as the recorder showed it (" + shown + ")";
    }
    return amount;
}

bool parse_record(std::string_view line, int year, RecordView& r, std::string& amount_text, std::string& reason,
                  std::string& warning) {
    warning.clear();
    auto fail = [&](std::string why) {
        reason = std::move(why);
        return false;
    };
    if (line.size() < kAmountEnd) {
        return fail("cut short: " + std::to_string(line.size()) + " characters, where a record line has 80");
    }
    const TextBits text(line);
    r.year = year;
    r.padded = false;
    const std::string_view month_text = line.substr(0, kMonthWidth);
    if (text.trimmed(0, kMonthWidth).empty()) return fail("no month in columns 1-4");
    if (month_text[0] != ' ') {
        return fail("columns 1-4 hold " + quoted(month_text) + ", not a blank and a month name");
    }
    r.month = month_number(month_text.substr(1));
    if (r.month == 0) return fail("unknown month " + quoted(month_text.substr(1)) + " in columns 2-4");

    const std::string_view day_text = text.trimmed(kMonthWidth, kDayWidth);
    if (day_text.empty()) return fail("no day in columns 5-8");
    if (!all_digits(day_text) || day_text.size() > 2) {
        return fail("the day " + quoted(day_text) + " in columns 5-8 is not a number");
    }
    r.day = dos::read_number(day_text);
    const int last_day = days_in_month(r.month, year);
    if (r.day < 1 || r.day > last_day) {
        return fail("day " + std::to_string(r.day) + " is not in " + month_name(r.month) + " " + std::to_string(year) +
                    ", which has " + std::to_string(last_day) + " days");
    }

    // An amount of more than 15 characters runs on to the blank that opens the person field.
    std::size_t end = kAmountEnd;
    while (end < line.size() && !dos::is_blank(line[end])) ++end;
    const std::string_view field = line.substr(kAmountStart, end - kAmountStart);
    const std::string_view amount = text.trimmed(kAmountStart, field.size());
    if (amount.empty()) return fail("no amount in columns 9-23");
    // Written whole, a long amount has no padding: blanks inside it mean the columns moved
    // for another reason (a day wider than four columns, a hand edit).
    if (end > kAmountEnd) {
        for (char c : dos::trim_left(field)) {
            if (dos::is_blank(c)) {
                return fail("columns 9-" + std::to_string(end) + " do not hold one amount: " + quoted(field));
            }
        }
    }
    const bool at_end = amount.data() + amount.size() == field.data() + field.size();
    if (text.has_nul(kAmountStart, field.size()) || !plain_amount(amount, at_end, amount_text, r.amount)) {
        amount_text = amount_value(field, &warning);
        r.amount = amount_text;
    }
    if (r.amount.empty()) {
        return fail("the amount " + quoted(dos::trimmed(field)) + " does not end in a point and two digits at column " +
                    std::to_string(end));
    }

    r.person = text.trimmed(end, kPersonWidth);
    r.item = text.trimmed(end + kPersonWidth, kItemWidth);
    r.category = text.trimmed(end + kPersonWidth + kItemWidth, kCategoryWidth);
    const std::size_t record_end = end + kPersonWidth + kItemWidth + kCategoryWidth;
    const std::string_view rest = text.trimmed(record_end, std::string_view::npos);
    if (!rest.empty()) {
        return fail("text after column " + std::to_string(record_end) + ", where the record ends: " + quoted(rest));
    }
    return true;
}

bool parse_record(std::string_view line, int year, Record& r, std::string& reason, std::string& warning) {
    RecordView view;
    if (!parse_record(line, year, view, r.amount, reason, warning)) return false;
    copy_record(view, r);
    return true;
}

LineResult parse_record(std::string_view line, int year) {
    LineResult result;
    Record r;
    if (parse_record(line, year, r, result.reason, result.warning)) {
        result.record = std::move(r);
    } else {
        result.warning.clear();
    }
    return result;
}

std::string year_field(int year) {
    std::string digits = std::to_string(year);
    if (year >= 0 && digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return digits;
}

std::string new_ledger_header(int year) {
    auto pad = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    };
    const std::string rule = "\xC4\xC4\xC4\xC4\xC4 \xC4\xC4\xC4";
    return "Cash expenses in " + year_field(year) + "\r\n" +
           "Kept by purslog: one line for each transaction, in the columns below.\r\n" + "\r\n" +
           pad("Month Day        Amount", 26) + pad("Person Paid", 27) + pad("Item", 15) + "Category\r\n" +
           pad(rule, 17) + pad("\xC4\xC4\xC4\xC4\xC4\xC4", 9) + pad(std::string(11, '\xC4'), 27) +
           pad("\xC4\xC4\xC4\xC4", 15) + std::string(8, '\xC4') + "\r\n" + "\r\n";
}

void put_year(std::string& chars, std::size_t from, std::string_view year) {
    for (std::size_t i = 0; i < year.size(); ++i) {
        const std::size_t column = kYearColumn + i;  // 1-based
        if (column >= from && column - from < chars.size()) chars[column - from] = year[i];
    }
}

std::optional<int> parse_year(std::string_view text) {
    if (text.size() != 4 || !all_digits(text)) return std::nullopt;
    const int year = dos::read_number(text);
    if (year < 1) return std::nullopt;
    return year;
}

std::optional<int> header_year(std::string_view first_line) {
    if (first_line.size() < kYearColumn + 3) return std::nullopt;
    return parse_year(first_line.substr(kYearColumn - 1, 4));
}

}  // namespace ledger
