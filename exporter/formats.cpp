#include "exporter/formats.hpp"

#include <cstdio>

#include "screenkit/cp437.hpp"

namespace exporter {

namespace {

constexpr std::string_view kCashAccount = "assets:cash";
constexpr std::string_view kNoCategory = "uncategorised";
constexpr std::size_t kAccountColumn = 38;  // code points from the indent to the amount
constexpr std::size_t kAmountWidth = 12;

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Code points of a UTF-8 text, for lining up the amounts.
std::size_t width(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string replaced(std::string_view s, char from, char to) {
    std::string out(s);
    for (char& c : out)
        if (c == from) c = to;
    return out;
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

std::string csv_field(std::string_view utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(utf8);
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string negated(const std::string& amount) {
    if (!amount.empty() && amount[0] == '-') return amount.substr(1);
    if (amount.find_first_not_of("0.") == std::string::npos) return amount;
    return "-" + amount;
}

std::string posting(std::string_view account, const std::string& amount) {
    std::string line = "    " + std::string(account);
    const std::size_t used = width(account);
    const std::string money = "$" + amount;
    std::size_t pad = used + 2 < kAccountColumn ? kAccountColumn - used : 2;
    if (money.size() < kAmountWidth) pad += kAmountWidth - money.size();
    return line + std::string(pad, ' ') + money + "\n";
}

}  // namespace

std::string to_utf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char c : cp437) append_utf8(out, sk::cp437::to_unicode(static_cast<std::uint8_t>(c)));
    return out;
}

std::string iso_date(const Record& r) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", r.year, r.month, r.day);
    return text;
}

void append_csv_row(std::string& out, const Record& r) {
    out += iso_date(r) + "," + r.amount + "," + csv_field(to_utf8(r.person)) + "," + csv_field(to_utf8(r.item)) +
           "," + csv_field(to_utf8(r.category)) + "\r\n";
}

std::string write_csv(const std::vector<Record>& records) {
    std::string out(kCsvHeader);
    for (const Record& r : records) append_csv_row(out, r);
    return out;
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
    auto text = [](std::string_view field) {
        std::string t = replaced(journal_text(field), '|', '/');
        const std::size_t first = t.find_first_not_of(' ');
        if (first == std::string::npos) return std::string();
        return t.substr(first, t.find_last_not_of(' ') - first + 1);
    };
    const std::string person = text(r.person);
    const std::string item = text(r.item);
    std::string d = person.empty() ? item : item.empty() ? person : person + " | " + item;

    const std::size_t start = d.find_first_not_of("*! ");
    d.erase(0, start == std::string::npos ? d.size() : start);
    if (!d.empty() && d[0] == '(') {
        d[0] = '[';
        const std::size_t close = d.find(')');
        if (close != std::string::npos) d[close] = ']';
    }
    return to_utf8(d);
}

std::string journal_account(std::string_view prefix, std::string_view category) {
    std::string account;
    std::size_t start = 0;
    const std::string text = journal_text(category);
    for (;;) {
        const std::size_t colon = text.find(':', start);
        const std::string segment =
            squeezed(std::string_view(text).substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (!segment.empty()) account += (account.empty() ? "" : ":") + segment;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (account.empty()) account = kNoCategory;
    return std::string(prefix) + ":" + to_utf8(account);
}

void append_journal_entry(std::string& out, const Record& r, std::string_view prefix, bool first) {
    if (!first) out += "\n";
    const std::string description = journal_description(r);
    out += iso_date(r) + (description.empty() ? "" : " " + description) + "\n";
    out += posting(journal_account(prefix, r.category), r.amount);
    out += posting(kCashAccount, negated(r.amount));
}

std::string write_journal(const std::vector<Record>& records, std::string_view prefix) {
    std::string out;
    for (std::size_t i = 0; i < records.size(); ++i) append_journal_entry(out, records[i], prefix, i == 0);
    return out;
}

}  // namespace exporter
