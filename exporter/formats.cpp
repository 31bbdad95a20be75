#include "exporter/formats.hpp"

#include <cstdio>

#include "screenkit/cp437.hpp"

namespace exporter {

namespace {

constexpr std::string_view kNoCategory = "uncategorised";
constexpr std::size_t kAccountColumn = 38;  // code points from the indent to the amount
constexpr std::size_t kAmountWidth = 12;
constexpr std::string_view kBeancountCurrency = "USD";
constexpr std::string_view kBeancountTypes[] = {"Assets", "Liabilities", "Equity", "Income", "Expenses"};

// The ASCII letters of code page 437's accented letters (128-165, and 225 for the sharp s).
constexpr std::string_view kUnaccented[] = {
    "C", "u", "e", "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i", "A", "A",
    "E", "ae", "AE", "o", "o", "o", "u", "u", "y", "O", "U", "", "", "", "", "",
    "a", "i", "o", "u", "n", "N"};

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
        std::string segment(account.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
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
    if (options_.format == Format::beancount) {
        cash_ = beancount_account_name(options_.cash_account).value_or("Assets:Cash");
        beancount_used_.insert(cash_);
    }
}

void Writer::start(std::string& out) { out += start_text(); }

std::string Writer::start_text() {
    switch (options_.format) {
        case Format::csv:
            return "date,amount,person,item,category\r\n";
        case Format::journal:
            if (!options_.declare) return "";
            declared_.insert(cash_);
            first_ = false;  // a blank line between the declarations and the first entry
            return "commodity $\naccount " + cash_ + "\n";
        case Format::beancount:
            return "option \"operating_currency\" " + beancount_string(kBeancountCurrency) + "\n";
    }
    return "";
}

const std::string& Writer::beancount_account(const Record& r) {
    const std::string date = iso_date(r);
    const std::string key = journal_account(options_.account_prefix, r.category);
    const auto found = beancount_of_.find(key);
    if (found != beancount_of_.end()) {
        Open& open = opens_[found->second];
        if (date < open.date) open.date = date;
        return open.account;
    }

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
    std::string unique = name;
    for (int n = 2; beancount_used_.count(unique) > 0; ++n) unique = name + "-" + std::to_string(n);
    beancount_used_.insert(unique);
    beancount_of_.emplace(key, opens_.size());
    opens_.push_back({unique, date});
    return opens_.back().account;
}

void Writer::entry(const Record& r, std::string& out) {
    switch (options_.format) {
        case Format::csv: {
            auto cell = [&](std::string_view cp437) {
                const std::string text = to_utf8(cp437);
                return csv_field(options_.guard_formulas ? guarded_cell(text) : text);
            };
            out += iso_date(r) + "," + r.amount + "," + cell(r.person) + "," + cell(r.item) + "," +
                   cell(r.category) + "\r\n";
            return;
        }
        case Format::journal: {
            if (!first_) out += "\n";
            const std::string account = journal_account(options_.account_prefix, r.category);
            if (options_.declare && declared_.insert(account).second) out += "account " + account + "\n";
            const std::string description = journal_description(r);
            out += iso_date(r) + (description.empty() ? "" : " " + description) + "\n";
            out += posting(account, "$" + r.amount);
            out += posting(cash_, "$" + negated(r.amount));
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
