#include "exporter/formats.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dostext/utf8.hpp"

namespace exporter {

namespace {

constexpr std::string_view kNoCategory = "uncategorised";
constexpr std::size_t kAccountColumn = 38;  // code points from the indent to the amount
constexpr std::size_t kAmountWidth = 12;
constexpr std::string_view kBeancountCurrency = "USD";
constexpr std::string_view kBeancountTypes[] = {"Assets", "Liabilities", "Equity", "Income", "Expenses"};

// The ASCII letters of code page 437's accented letters (128-165, and 225 for the sharp s).
// clang-format off
constexpr std::string_view kUnaccented[] = {
    "C", "u", "e", "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i", "A", "A",
    "E", "ae", "AE", "o", "o", "o", "u", "u", "y", "O", "U", "", "", "", "", "",
    "a", "i", "o", "u", "n", "N"};
// clang-format on

// Code points of a UTF-8 text, for lining up the amounts.
std::size_t width(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Journal text: NUL (shown as a blank) and 255 (a no-break space, which hledger reads as a
// blank) become blanks; ";" (a comment in hledger) becomes ",".
std::string journal_text(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c == '\0' || c == '\xff') c = ' ';
        if (c == ';') c = ',';
    }
    return out;
}

// A field's text with NUL (shown as a blank) and 255 (a no-break space) as blanks.
std::string journal_text_blank(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\0' || c == '\xff') c = ' ';
    return out;
}

// Blanks at the ends removed, runs inside made one.
std::string squeezed(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string negated(const std::string& amount) {
    if (!amount.empty() && amount[0] == '-') return amount.substr(1);
    if (amount.find_first_not_of("0.") == std::string::npos) return amount;
    return "-" + amount;
}

std::string posting(std::string_view account, const std::string& money, std::string_view indent = "    ",
                    std::string_view unit = "") {
    std::string line = std::string(indent) + std::string(account);
    const std::size_t used = width(account);
    std::size_t pad = used + 2 < kAccountColumn ? kAccountColumn - used : 2;
    if (money.size() < kAmountWidth) pad += kAmountWidth - money.size();
    return line + std::string(pad, ' ') + money + std::string(unit) + "\n";
}

std::string trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// ---- the writing of one record, without a string made on the way ----

// Each code page 437 byte's UTF-8, at most three bytes, ready to be copied.
struct Glyphs {
    char bytes[256][4];
    std::uint8_t length[256];
    bool csv_special[256];  // the UTF-8 holds a comma, a quote or a line end
    // The byte is its own UTF-8 and, in a text of the format, stays as it is:
    bool csv_plain[256];      // nothing a CSV cell must quote
    bool journal_plain[256];  // no ";" or "|" of a payee line
    bool account_plain[256];  // no ";" or ":" of an account
};

const Glyphs& glyphs() {
    static const Glyphs table = [] {
        Glyphs t{};
        for (int b = 0; b < 256; ++b) {
            const std::string_view utf8 = dos::utf8_of(static_cast<std::uint8_t>(b));
            std::copy(utf8.begin(), utf8.end(), t.bytes[b]);
            t.length[b] = static_cast<std::uint8_t>(utf8.size());
            t.csv_special[b] = utf8.find_first_of(",\"\r\n") != std::string::npos;
            const bool own = utf8.size() == 1 && utf8[0] == static_cast<char>(b);
            t.csv_plain[b] = own && !t.csv_special[b];
            t.journal_plain[b] = own && b != ';' && b != '|';
            t.account_plain[b] = own && b != ';' && b != ':';
        }
        return t;
    }();
    return table;
}

std::uint8_t byte_of(char c) { return static_cast<std::uint8_t>(c); }

// The UTF-8 of the bytes at p, which has room for three bytes per byte and one more (each
// glyph is copied as four bytes); returns the end.
char* put_utf8(char* p, std::string_view cp437, const Glyphs& g) {
    for (char c : cp437) {
        const std::uint8_t b = byte_of(c);
        std::memcpy(p, g.bytes[b], 4);
        p += g.length[b];
    }
    return p;
}

char* put_text(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

char* put_two_digits(char* p, int n) {
    *p++ = static_cast<char>('0' + n / 10);
    *p++ = static_cast<char>('0' + n % 10);
    return p;
}

// n bytes more at the end of out, to be written from the pointer returned; done() then
// gives back the part not used. Each format writes a record this way, into the output
// itself.
char* room(std::string& out, std::size_t n) {
    const std::size_t at = out.size();
    out.resize(at + n);
    return out.data() + at;
}

void done(std::string& out, const char* end) { out.resize(static_cast<std::size_t>(end - out.data())); }

// One CSV cell of a code page 437 text: csv_field(guarded_cell(to_utf8(text))) when guarded,
// else csv_field(to_utf8(text)). Room for three bytes a byte and four more.
char* put_csv_cell(char* p, std::string_view cp437, bool guard, const Glyphs& g) {
    bool plain = true;
    for (char c : cp437) plain &= g.csv_plain[byte_of(c)];
    if (plain) {  // the common cell: the bytes themselves
        if (guard && !cp437.empty() && std::string_view("=+-@\t\r").find(cp437[0]) != std::string_view::npos)
            *p++ = '\'';
        return put_text(p, cp437);
    }
    bool quote = false;
    for (char c : cp437) quote |= g.csv_special[byte_of(c)];
    if (quote) *p++ = '"';
    if (guard && !cp437.empty() &&
        std::string_view("=+-@\t\r").find(g.bytes[byte_of(cp437[0])][0]) != std::string_view::npos) {
        *p++ = '\'';
    }
    for (char c : cp437) {
        const std::uint8_t b = byte_of(c);
        if (quote && g.length[b] == 1 && g.bytes[b][0] == '"') *p++ = '"';
        std::memcpy(p, g.bytes[b], 4);
        p += g.length[b];
    }
    if (quote) *p++ = '"';
    return p;
}

// Space for one record's text: on the stack for any record of ordinary size.
class Scratch {
public:
    explicit Scratch(std::size_t size) : p_(size <= sizeof stack_ ? stack_ : (heap_.resize(size), heap_.data())) {}
    char* begin() { return p_; }

private:
    char stack_[2048];
    std::string heap_;
    char* p_;
};

// A journal field in UTF-8 at p (room for three bytes a byte and one more): NUL and 255
// as blanks, ";" as ",", "|" as "/", and no blank at either end. Returns the end.
char* put_journal_field(char* p, std::string_view field, const Glyphs& g) {
    bool plain = field.empty() || (field.front() != ' ' && field.back() != ' ');
    for (char c : field) plain &= g.journal_plain[byte_of(c)];
    if (plain) return put_text(p, field);  // the common text: the bytes themselves
    char* const start = p;
    for (char c : field) {
        if (c == '\0' || c == '\xff') c = ' ';
        if (c == ';') c = ',';
        if (c == '|') c = '/';
        if (c == ' ' && p == start) continue;
        std::memcpy(p, g.bytes[byte_of(c)], 4);
        p += g.length[byte_of(c)];
    }
    while (p > start && p[-1] == ' ') --p;  // a blank's glyph is the one byte " "
    return p;
}

// journal_description at p (room for three bytes a byte of both texts and 4); returns the
// end. The marks it looks for ("*", "!", "(", ")") are their own one-byte glyphs.
char* put_description(char* p, const Record& r, const Glyphs& g) {
    char* const start = p;
    char* const person_end = put_journal_field(p, r.person, g);
    const bool person = person_end > start;
    char* const item_start = person ? person_end + 3 : start;
    char* end = put_journal_field(item_start, r.item, g);
    if (person && end > item_start) {
        put_text(person_end, " | ");
    } else if (person) {
        end = person_end;
    }
    char* first = start;  // a status mark ("*", "!") and the blanks after it go
    while (first < end && (*first == '*' || *first == '!' || *first == ' ')) ++first;
    if (first > start) {
        std::memmove(start, first, static_cast<std::size_t>(end - first));
        end -= first - start;
    }
    if (end > start && *start == '(') {  // a transaction code
        *start = '[';
        if (char* close = static_cast<char*>(std::memchr(start, ')', static_cast<std::size_t>(end - start))))
            *close = ']';
    }
    return end;
}

// Room that put_journal_account needs.
std::size_t journal_account_room(std::string_view prefix, std::string_view category) {
    return prefix.size() + 1 + std::max(3 * category.size() + 1, kNoCategory.size());
}

// The common category, one segment without blanks at its ends or two in a row, which is
// its account's name as it is.
bool plain_account(std::string_view category, const Glyphs& g) {
    bool plain = !category.empty() && category.front() != ' ' && category.back() != ' ';
    bool blank_before = false;
    for (char c : category) {
        plain &= g.account_plain[byte_of(c)] && !(c == ' ' && blank_before);
        blank_before = c == ' ';
    }
    return plain;
}

// journal_account at p; returns the end. code_points: those after the prefix and its ":".
char* put_journal_account(char* p, std::string_view prefix, std::string_view category, std::size_t& code_points,
                          const Glyphs& g) {
    p = put_text(p, prefix);
    *p++ = ':';
    if (plain_account(category, g)) {  // the bytes themselves
        code_points = category.size();
        return put_text(p, category);
    }
    char* const start = p;
    char* segment = p;  // where the segment being written starts
    std::size_t n = 0;
    // A blank (its glyph is the one byte " ") off the segment's end; an empty segment's ":" goes.
    auto end_segment = [&] {
        if (p > segment && p[-1] == ' ') --p, --n;
        if (p == segment && segment > start) --p, --n;
    };
    for (char c : category) {
        if (c == '\0' || c == '\xff') c = ' ';
        if (c == ';') c = ',';
        if (c == ':') {
            end_segment();
            if (p > start) *p++ = ':', ++n;
            segment = p;
            continue;
        }
        if (c == ' ' && (p == segment || p[-1] == ' ')) continue;
        std::memcpy(p, g.bytes[byte_of(c)], 4);
        p += g.length[byte_of(c)];
        ++n;
    }
    end_segment();
    if (p == start) {
        p = put_text(p, kNoCategory);
        n = kNoCategory.size();
    }
    code_points = n;
    return p;
}

// A posting line: the indent, the account (of width code points), blanks up to the column
// where the amount ends, "$" and the amount with a "-" in front when minus is set. Room
// for the account, the amount and 60 bytes.
char* put_posting(char* p, std::string_view account, std::size_t width, bool minus, std::string_view amount) {
    p = put_text(p, "    ");
    p = put_text(p, account);
    std::size_t pad = width + 2 < kAccountColumn ? kAccountColumn - width : 2;
    const std::size_t money = 1 + (minus ? 1 : 0) + amount.size();
    if (money < kAmountWidth) pad += kAmountWidth - money;
    std::memset(p, ' ', pad);
    p += pad;
    *p++ = '$';
    if (minus) *p++ = '-';
    p = put_text(p, amount);
    *p++ = '\n';
    return p;
}

}  // namespace

std::string to_utf8(std::string_view cp437) {
    std::string out(3 * cp437.size() + 1, '\0');
    out.resize(static_cast<std::size_t>(put_utf8(out.data(), cp437, glyphs()) - out.data()));
    return out;
}

char* put_iso_date(char* p, const Record& r) {
    if (r.year < 0 || r.year > 9999 || r.month < 0 || r.month > 99 || r.day < 0 || r.day > 99) {
        const int n = std::snprintf(p, kIsoDateRoom, "%04d-%02d-%02d", r.year, r.month, r.day);
        return p + n;
    }
    p = put_two_digits(p, r.year / 100);
    p = put_two_digits(p, r.year % 100);
    *p++ = '-';
    p = put_two_digits(p, r.month);
    *p++ = '-';
    return put_two_digits(p, r.day);
}

std::string iso_date(const Record& r) {
    char text[kIsoDateRoom];
    return std::string(text, put_iso_date(text, r));
}

std::string write_csv(const std::vector<Record>& records) {
    Writer writer({});
    std::string out = writer.start();
    for (const Record& r : records) out += writer.entry(r);
    return out + writer.finish();
}

std::string guarded_cell(std::string_view utf8) {
    if (!utf8.empty() && std::string_view("=+-@\t\r").find(utf8[0]) != std::string_view::npos) {
        return "'" + std::string(utf8);
    }
    return std::string(utf8);
}

std::optional<std::string> valid_account_prefix(std::string_view prefix) {
    if (prefix.empty() || prefix[0] == '(' || prefix[0] == '[') return std::nullopt;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = prefix.find(':', start);
        const std::string_view segment =
            prefix.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (segment.empty() || squeezed(segment) != segment) return std::nullopt;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    for (char c : prefix) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ';' || u < 32 || u == 127) return std::nullopt;
    }
    return std::string(prefix);
}

std::string journal_description(const Record& r) {
    Scratch text(3 * (r.person.size() + r.item.size()) + 4);
    return std::string(text.begin(), put_description(text.begin(), r, glyphs()));
}

std::string journal_account(std::string_view prefix, std::string_view category) {
    Scratch account(journal_account_room(prefix, category));
    std::size_t code_points = 0;
    return std::string(account.begin(), put_journal_account(account.begin(), prefix, category, code_points, glyphs()));
}

std::string write_journal(const std::vector<Record>& records, std::string_view prefix) {
    WriteOptions options;
    options.format = Format::journal;
    options.account_prefix = std::string(prefix);
    Writer writer(options);
    std::string out = writer.start();
    for (const Record& r : records) out += writer.entry(r);
    return out + writer.finish();
}

std::string beancount_component(std::string_view cp437) {
    std::string ascii;
    for (char c : cp437) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 128 && std::size_t{u} - 128 < std::size(kUnaccented)) {
            ascii += kUnaccented[u - 128];
        } else if (u == 225) {
            ascii += "ss";
        } else {
            ascii += c;
        }
    }
    std::string out;
    bool word_start = true;
    for (char c : ascii) {
        if (!is_alnum(c)) {
            word_start = true;
            continue;
        }
        if (word_start) {
            if (!out.empty()) out += '-';
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            word_start = false;
        }
        out += c;
    }
    return out;
}

std::optional<std::string> beancount_account_name(std::string_view account) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = account.find(':', start);
        // The command line's text is not code page 437: only its ASCII letters and digits count.
        std::string segment(
            account.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        for (char& c : segment)
            if (static_cast<unsigned char>(c) >= 128) c = ' ';
        const std::string component = beancount_component(segment);
        if (component.empty()) return std::nullopt;
        out += (out.empty() ? "" : ":") + component;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    const std::string_view root = std::string_view(out).substr(0, out.find(':'));
    for (std::string_view type : kBeancountTypes)
        if (root == type) return out;
    return std::nullopt;
}

std::string beancount_string(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

Writer::Writer(WriteOptions options) : options_(std::move(options)) {
    cash_ = options_.cash_account;
    prefix_width_ = width(options_.account_prefix);
    cash_width_ = width(cash_);
    if (options_.format == Format::beancount) {
        cash_ = beancount_account_name(options_.cash_account).value_or("Assets:Cash");
    }
}

void Writer::start(std::string& out) { out += start_text(); }

std::string Writer::start_text() {
    switch (options_.format) {
        case Format::csv: return "date,amount,person,item,category\r\n";
        case Format::journal:
            if (!options_.declare) return "";
            declared_.insert(cash_);
            first_ = false;  // a blank line between the declarations and the first entry
            return "commodity $\naccount " + cash_ + "\n";
        case Format::beancount: return "option \"operating_currency\" " + beancount_string(kBeancountCurrency) + "\n";
    }
    return "";
}

const std::string& Writer::beancount_account(const Record& r) {
    const std::string date = iso_date(r);
    std::string name = beancount_account_name(options_.account_prefix).value_or("Expenses");
    const std::string text = journal_text(r.category);
    std::size_t start = 0;
    bool any = false;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        const std::string component = beancount_component(
            std::string_view(text).substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (!component.empty()) {
            name += ":" + component;
            any = true;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (!any) name += r.category.find_first_not_of(' ') == std::string::npos ? ":Uncategorised" : ":Other";
    // A category that comes out as the cash account (under an assets prefix) keeps apart from it.
    if (name == cash_) name += "-2";
    const auto found = beancount_of_.find(name);
    if (found != beancount_of_.end()) {
        Open& open = opens_[found->second];
        if (date < open.date) open.date = date;
        return open.account;
    }
    beancount_of_.emplace(name, opens_.size());
    opens_.push_back({name, date});
    return opens_.back().account;
}

void Writer::entry(const Record& r, std::string& out) {
    switch (options_.format) {
        case Format::csv: {
            const Glyphs& g = glyphs();
            char* p = room(out, 64 + r.amount.size() + 3 * (r.person.size() + r.item.size() + r.category.size()));
            p = put_iso_date(p, r);
            *p++ = ',';
            p = put_text(p, r.amount);
            *p++ = ',';
            p = put_csv_cell(p, r.person, options_.guard_formulas, g);
            *p++ = ',';
            p = put_csv_cell(p, r.item, options_.guard_formulas, g);
            *p++ = ',';
            p = put_csv_cell(p, r.category, options_.guard_formulas, g);
            *p++ = '\r';
            *p++ = '\n';
            done(out, p);
            return;
        }
        case Format::journal: {
            const Glyphs& g = glyphs();
            Scratch account_text(journal_account_room(options_.account_prefix, r.category));
            std::size_t width = 0;
            const std::string_view account(
                account_text.begin(),
                static_cast<std::size_t>(
                    put_journal_account(account_text.begin(), options_.account_prefix, r.category, width, g) -
                    account_text.begin()));
            width += prefix_width_ + 1;
            const bool declare = options_.declare && declared_.find(account) == declared_.end();
            if (declare) declared_.emplace(account);
            char* p = room(out, 192 + 2 * account.size() + cash_.size() + 3 * (r.person.size() + r.item.size()) +
                                    2 * r.amount.size());
            if (!first_) *p++ = '\n';
            if (declare) {
                p = put_text(p, "account ");
                p = put_text(p, account);
                *p++ = '\n';
            }
            p = put_iso_date(p, r);
            char* const description = p + 1;  // after a blank, when there is one
            char* const description_end = put_description(description, r, g);
            if (description_end > description) {
                *p = ' ';
                p = description_end;
            }
            *p++ = '\n';
            p = put_posting(p, account, width, false, r.amount);
            // The cash side: the amount negated ("-" off, or on unless it is zero).
            std::string_view amount = r.amount;
            bool minus = false;
            if (!amount.empty() && amount[0] == '-') {
                amount.remove_prefix(1);
            } else {
                minus = amount.find_first_not_of("0.") != std::string_view::npos;
            }
            p = put_posting(p, cash_, cash_width_, minus, amount);
            done(out, p);
            break;
        }
        case Format::beancount: {
            const std::string date = iso_date(r);
            if (first_date_.empty() || date < first_date_) first_date_ = date;
            const std::string& account = beancount_account(r);
            const std::string person = to_utf8(trimmed(journal_text_blank(r.person)));
            const std::string item = to_utf8(trimmed(journal_text_blank(r.item)));
            out += "\n" + date + " *" + (person.empty() ? "" : " " + beancount_string(person)) + " " +
                   beancount_string(item) + "\n";
            const std::string category = to_utf8(trimmed(journal_text_blank(r.category)));
            if (!category.empty()) out += "  category: " + beancount_string(category) + "\n";
            out += posting(account, r.amount, "  ", " USD");
            out += posting(cash_, negated(r.amount), "  ", " USD");
            break;
        }
    }
    first_ = false;
}

void Writer::finish(std::string& out) {
    if (options_.format != Format::beancount || first_date_.empty()) return;
    out += "\n" + first_date_ + " commodity " + std::string(kBeancountCurrency) + "\n";
    out += first_date_ + " open " + cash_ + " " + std::string(kBeancountCurrency) + "\n";
    for (const Open& open : opens_) {
        out += open.date + " open " + open.account + " " + std::string(kBeancountCurrency) + "\n";
    }
}

}  // namespace exporter
