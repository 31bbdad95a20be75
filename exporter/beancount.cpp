#include "exporter/beancount.hpp"

#include <map>
#include <vector>

#include "exporter/text.hpp"

namespace exporter {

namespace {

constexpr std::string_view kAfterAmount = " USD";  // the currency, as it follows an amount
constexpr std::string_view kCurrency = kAfterAmount.substr(1);
constexpr Posting kPosting = {"  ", "", kAfterAmount};
constexpr std::string_view kTypes[] = {"Assets", "Liabilities", "Equity", "Income", "Expenses"};

// The ASCII letters of code page 437's accented letters (128-165, and 225 for the sharp s).
// clang-format off
constexpr std::string_view kUnaccented[] = {
    "C", "u", "e", "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i", "A", "A",
    "E", "ae", "AE", "o", "o", "o", "u", "u", "y", "O", "U", "", "", "", "", "",
    "a", "i", "o", "u", "n", "N"};
// clang-format on

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The text's segments between ":", each handed to each in turn.
template <typename Each>
void for_each_segment(std::string_view text, Each each) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        each(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) return;
        start = colon + 1;
    }
}

// beancount_string at p (room for three bytes a byte and eight more); returns the end.
char* put_string(char* p, std::string_view cp437, const Glyphs& g) {
    *p++ = '"';
    p = put_trimmed(p, cp437, [&g](char* to, char c) {
        if (glyph_is(c, '\\', g) || glyph_is(c, '"', g)) *to++ = '\\';
        return put_glyph(to, c, g);
    });
    *p++ = '"';
    return p;
}

class BeancountWriter final : public FormatWriter {
public:
    explicit BeancountWriter(const WriteOptions& options)
        : prefix_(beancount_account_name(options.account_prefix).value_or("Expenses")),
          cash_(beancount_account_name(options.cash_account).value_or("Assets:Cash")) {}

    void start(Output& out) override { out += "option \"operating_currency\" " + beancount_string(kCurrency) + "\n"; }

    void entry(const RecordView& r, Output& out) override {
        const std::string date = ledger::iso_date(ledger::date_of(r));
        if (first_date_.empty() || date < first_date_) first_date_ = date;
        const std::string& account = account_of(r, date);
        const Glyphs& g = glyphs();
        char* p = out.room(256 + date.size() + 3 * (r.person.size() + r.item.size() + r.category.size()) +
                           account.size() + cash_.size() + 2 * r.amount.size());
        *p++ = '\n';
        p = put_text(p, date);
        p = put_text(p, " *");
        char* const person = p + 1;  // after a blank, when there is one
        char* const person_end = put_string(person, r.person, g);
        if (person_end - person > 2) {  // more than the quotes
            *p = ' ';
            p = person_end;
        }
        *p++ = ' ';
        p = put_string(p, r.item, g);
        *p++ = '\n';
        p = put_category(p, r.category, g);
        // The account names are ASCII: a byte a code point.
        p = put_posting(p, kPosting, account, account.size(), as_is(r.amount));
        p = put_posting(p, kPosting, cash_, cash_.size(), negated(r.amount));
        out.done(p);
    }

    void finish(Output& out) override {
        if (first_date_.empty()) return;
        const std::string currency(kCurrency);
        out += "\n" + first_date_ + " commodity " + currency + "\n";
        out += first_date_ + " open " + cash_ + " " + currency + "\n";
        for (const Open& open : opens_) out += open.date + " open " + open.account + " " + currency + "\n";
    }

private:
    // The category's metadata line, when the category is not blank.
    static char* put_category(char* p, std::string_view category, const Glyphs& g) {
        char* const line = p;
        p = put_text(p, "  category: ");
        char* const text = p;
        p = put_string(p, category, g);
        if (p - text == 2) return line;  // the quotes alone
        *p++ = '\n';
        return p;
    }

    // The record's category account, opened on its date if that is the earliest yet.
    const std::string& account_of(const RecordView& r, const std::string& date) {
        std::string name = prefix_;
        bool any = false;
        for_each_segment(r.category, [&](std::string_view segment) {
            const std::string component = beancount_component(segment);
            if (component.empty()) return;
            name += ":" + component;
            any = true;
        });
        if (!any) name += r.category.find_first_not_of(' ') == std::string::npos ? ":Uncategorised" : ":Other";
        // A category that comes out as the cash account (under an assets prefix) keeps apart from it.
        if (name == cash_) name += "-2";
        const auto found = index_of_.find(name);
        if (found != index_of_.end()) {
            Open& open = opens_[found->second];
            if (date < open.date) open.date = date;
            return open.account;
        }
        index_of_.emplace(name, opens_.size());
        opens_.push_back({name, date});
        return opens_.back().account;
    }

    std::string prefix_, cash_;  // as beancount names them
    struct Open {
        std::string account;
        std::string date;  // the earliest of its entries
    };
    std::vector<Open> opens_;                      // in the order of first use
    std::map<std::string, std::size_t> index_of_;  // account -> index in opens_
    std::string first_date_;                       // the earliest of all entries
};

// What is wrong with the account as a beancount account, if anything; what: what it is.
std::optional<std::string> account_error(const std::string& account, std::string_view what) {
    if (beancount_account_name(account)) return std::nullopt;
    return "the " + std::string(what) + " '" + account +
           "' cannot be a beancount account (it must begin with Assets, Liabilities, Equity, Income or Expenses)";
}

}  // namespace

std::unique_ptr<FormatWriter> beancount_writer(const WriteOptions& options) {
    return std::make_unique<BeancountWriter>(options);
}

std::optional<std::string> beancount_options_error(const WriteOptions& options) {
    if (auto error = account_error(options.account_prefix, "account prefix")) return error;
    return account_error(options.cash_account, "cash account");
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
    bool named = true;
    for_each_segment(account, [&](std::string_view text) {
        // The command line's text is not code page 437: only its ASCII letters and digits count.
        std::string segment(text);
        for (char& c : segment)
            if (static_cast<unsigned char>(c) >= 128) c = ' ';
        const std::string component = beancount_component(segment);
        named &= !component.empty();
        out += (out.empty() ? "" : ":") + component;
    });
    if (!named) return std::nullopt;
    const std::string_view root = std::string_view(out).substr(0, out.find(':'));
    for (std::string_view type : kTypes)
        if (root == type) return out;
    return std::nullopt;
}

std::string beancount_string(std::string_view cp437) {
    Scratch text(3 * cp437.size() + 8);
    return std::string(text.begin(), put_string(text.begin(), cp437, glyphs()));
}

}  // namespace exporter
