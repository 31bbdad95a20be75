#include "exporter/beancount.hpp"

#include <map>
#include <optional>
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

// Whether the date comes before the other in the file's text: for the dates records have
// (years of four digits), the calendar's order.
[[gnu::always_inline]] inline bool earlier(const dos::Date& a, const dos::Date& b) {
    auto fixed = [](const dos::Date& d) {  // written in ten characters, digits where they all are
        return static_cast<unsigned>(d.year) <= 9999 && static_cast<unsigned>(d.month) <= 99 &&
               static_cast<unsigned>(d.day) <= 99;
    };
    if (fixed(a) && fixed(b)) return a < b;
    return ledger::iso_date(a) < ledger::iso_date(b);
}

class BeancountWriter final : public FormatWriter {
    struct Open;   // an account of the categories, and when it is opened
    struct Known;  // a category's account as the cache keeps it

public:
    explicit BeancountWriter(const WriteOptions& options)
        : prefix_(beancount_account_name(options.account_prefix).value_or("Expenses")),
          cash_(beancount_account_name(options.cash_account).value_or("Assets:Cash")),
          cash_start_(kPosting, cash_, cash_.size()) {}

    void start(Output& out) override { out += "option \"operating_currency\" " + beancount_string(kCurrency) + "\n"; }

    void entry(const RecordView& r, Output& out) override {
        const dos::Date date = ledger::date_of(r);
        if (!first_date_ || earlier(date, *first_date_)) first_date_ = date;
        const Known& known = account_of(r, date);
        const std::string& account = opens_[known.index].account;
        const Glyphs& g = glyphs_;
        char* p = out.room(384 + 3 * (r.person.size() + r.item.size() + r.category.size()) + account.size() +
                           cash_.size() + 2 * r.amount.size());
        *p++ = '\n';
        p = put_iso_date(p, date);
        p = put_text(p, " *");
        if (r.padded && put_padded_rest(p, r, known.start)) {
            out.done(p);
            return;
        }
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
        if (!first_date_) return;
        const std::string currency(kCurrency), first = ledger::iso_date(*first_date_);
        out += "\n" + first + " commodity " + currency + "\n";
        out += first + " open " + cash_ + " " + currency + "\n";
        for (const Open& open : opens_) {
            out += ledger::iso_date(*open.date) + " open " + open.account + " " + currency + "\n";
        }
    }

private:
    // The rest of the entry of a padded record after " *", when its texts are plain
    // (printable ASCII without a backslash or a quote, no blank at either end), each text
    // in one move: the person and the item in quotes, the category's metadata line, the
    // postings. p moves to its end. False, nothing written, for another record.
    bool put_padded_rest(char*& p, const RecordView& r, const PostingStart& start) const {
        if (!PaddedText::fits(r.person) || !PaddedText::fits(r.item) || !PaddedText::fits(r.category) ||
            !PaddedText::fits(r.amount) || r.amount.empty() || !start.fits() || !cash_start_.fits()) {
            return false;
        }
        const PaddedText person(r.person), item(r.item), category(r.category);
        auto bare = [](std::string_view s) { return s.empty() || (s.front() != ' ' && s.back() != ' '); };
        if (!person.plain<'\\', '"'>() || !item.plain<'\\', '"'>() || !category.plain<'\\', '"'>() || !bare(r.person) ||
            !bare(r.item) || !bare(r.category)) {
            return false;
        }
        char* at = p;
        if (person.size() > 0) {
            at = put_text(at, " \"");
            at = person.put(at);
            *at++ = '"';
        }
        at = put_text(at, " \"");
        at = item.put(at);
        at = put_text(at, "\"\n");
        if (category.size() > 0) {
            at = put_text(at, "  category: \"");
            at = category.put(at);
            at = put_text(at, "\"\n");
        }
        // The amount as it is, and the other side: the amount negated ("-" off, or on unless
        // it is zero).
        const bool negative = r.amount[0] == '-';
        const PaddedText digits(r.amount.substr(negative ? 1 : 0));
        at = put_posting(at, kPosting, start, negative, digits);
        at = put_posting(at, kPosting, cash_start_, !negative && !digits.all_of<'0', '.'>(), digits);
        p = at;
        return true;
    }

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
    struct Known {
        std::size_t index = 0;  // in opens_
        PostingStart start;     // of its postings
    };
    const Known& account_of(const RecordView& r, const dos::Date& date) {
        const Known* known = cache_.find(r.category, r.padded);
        if (known == nullptr) {
            const std::size_t index = account_index(r.category);
            const std::string& name = opens_[index].account;
            known = &cache_.remember(r.category, Known{index, PostingStart(kPosting, name, name.size())});
        }
        Open& open = opens_[known->index];
        if (!open.date || earlier(date, *open.date)) open.date = date;
        return *known;
    }

    // The index in opens_ of the category's account, a new one (not dated until its first
    // entry) when none has its name.
    std::size_t account_index(std::string_view category) {
        std::string name = prefix_;
        bool any = false;
        for_each_segment(category, [&](std::string_view segment) {
            const std::string component = beancount_component(segment);
            if (component.empty()) return;
            name += ":" + component;
            any = true;
        });
        if (!any) name += category.find_first_not_of(' ') == std::string::npos ? ":Uncategorised" : ":Other";
        // A category that comes out as the cash account (under an assets prefix) keeps apart from it.
        if (name == cash_) name += "-2";
        const auto found = index_of_.find(name);
        if (found != index_of_.end()) return found->second;
        index_of_.emplace(name, opens_.size());
        opens_.push_back({name, std::nullopt});
        return opens_.size() - 1;
    }

    const Glyphs& glyphs_ = glyphs();
    std::string prefix_, cash_;  // as beancount names them
    PostingStart cash_start_;
    struct Open {
        std::string account;
        std::optional<dos::Date> date;  // the earliest of its entries
    };
    std::vector<Open> opens_;                      // in the order of first use
    std::map<std::string, std::size_t> index_of_;  // account -> index in opens_
    TextCache<Known> cache_;                       // category text -> its account
    std::optional<dos::Date> first_date_;          // the earliest of all entries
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
