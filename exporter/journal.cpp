#include "exporter/journal.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "exporter/text.hpp"

namespace exporter {

namespace {

constexpr std::string_view kNoCategory = "uncategorised";
constexpr Posting kPosting = {"    ", "$", ""};

// The glyphs, and what each code page 437 byte is to a journal text: whether it is its own
// glyph and, in a text of the journal, stays as it is.
struct JournalBytes {
    const Glyphs* glyphs;
    bool payee_plain[256];    // no ";" or "|" of a payee line
    bool account_plain[256];  // no ";" or ":" of an account
};

const JournalBytes& journal_bytes() {
    static const JournalBytes table = [] {
        JournalBytes t{&glyphs(), {}, {}};
        for (int b = 0; b < 256; ++b) {
            t.payee_plain[b] = t.glyphs->own[b] && b != ';' && b != '|';
            t.account_plain[b] = t.glyphs->own[b] && b != ';' && b != ':';
        }
        return t;
    }();
    return table;
}

// A payee line's field in UTF-8 at p (room for three bytes a byte and one more): NUL and
// 255 as blanks, ";" as ",", "|" as "/", and no blank at either end. Returns the end.
char* put_payee_field(char* p, std::string_view field, const JournalBytes& t) {
    bool plain = field.empty() || (field.front() != ' ' && field.back() != ' ');
    for (char c : field) plain &= t.payee_plain[byte_of(c)];
    if (plain) return put_text(p, field);  // the common text: the bytes themselves
    return put_trimmed(p, field, [&g = *t.glyphs](char* to, char c) {
        if (c == ';') c = ',';
        if (c == '|') c = '/';
        return put_glyph(to, c, g);
    });
}

// journal_description at p (room for three bytes a byte of both texts and 4); returns the
// end. The marks it looks for ("*", "!", "(", ")") are their own one-byte glyphs.
char* put_description(char* p, const RecordView& r, const JournalBytes& t) {
    char* const start = p;
    char* const person_end = put_payee_field(p, r.person, t);
    const bool person = person_end > start;
    char* const item_start = person ? person_end + 3 : start;
    char* end = put_payee_field(item_start, r.item, t);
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

// Room that put_account needs.
std::size_t account_room(std::string_view prefix, std::string_view category) {
    return prefix.size() + 1 + std::max(3 * category.size() + 1, kNoCategory.size());
}

// The common category, one segment without blanks at its ends or two in a row, which is
// its account's name as it is.
bool plain_account(std::string_view category, const JournalBytes& t) {
    bool plain = !category.empty() && category.front() != ' ' && category.back() != ' ';
    bool blank_before = false;
    for (char c : category) {
        plain &= t.account_plain[byte_of(c)] && !(c == ' ' && blank_before);
        blank_before = c == ' ';
    }
    return plain;
}

// journal_account at p; returns the end. code_points: those after the prefix and its ":".
char* put_account(char* p, std::string_view prefix, std::string_view category, std::size_t& code_points,
                  const JournalBytes& t) {
    p = put_text(p, prefix);
    *p++ = ':';
    if (plain_account(category, t)) {  // the bytes themselves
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
        c = blanked(c);
        if (c == ';') c = ',';
        if (c == ':') {
            end_segment();
            if (p > start) *p++ = ':', ++n;
            segment = p;
            continue;
        }
        if (c == ' ' && (p == segment || p[-1] == ' ')) continue;
        p = put_glyph(p, c, *t.glyphs);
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

class JournalWriter final : public FormatWriter {
public:
    explicit JournalWriter(const WriteOptions& options)
        : prefix_(options.account_prefix),
          cash_(options.cash_account),
          declare_(options.declare),
          prefix_width_(code_points(prefix_)),
          cash_width_(code_points(cash_)),
          cash_start_(kPosting, cash_, cash_width_) {}

    void start(Output& out) override {
        if (!declare_) return;
        declared_.insert(cash_);
        first_ = false;  // a blank line between the declarations and the first entry
        out += "commodity $\naccount " + cash_ + "\n";
    }

    void entry(const RecordView& r, Output& out) override {
        const Account& account = account_of(r);
        const bool declare = declare_ && declared_.find(account.name) == declared_.end();
        if (declare) declared_.emplace(account.name);
        char* p = out.room(320 + 2 * account.name.size() + cash_.size() + 3 * (r.person.size() + r.item.size()) +
                           2 * r.amount.size());
        if (!first_) *p++ = '\n';
        first_ = false;
        if (declare) {
            p = put_text(p, "account ");
            p = put_text(p, account.name);
            *p++ = '\n';
        }
        if (r.padded && put_padded_rest(p, r, account)) {
            out.done(p);
            return;
        }
        p = put_payee_line(p, r);
        p = put_posting(p, kPosting, account.name, account.width, as_is(r.amount));
        p = put_posting(p, kPosting, cash_, cash_width_, negated(r.amount));
        out.done(p);
    }

    void finish(Output& /*out*/) override {}

private:
    // A category's account as the cache keeps it.
    struct Account {
        std::string name;
        std::size_t width = 0;  // in code points
        PostingStart start;     // of its postings
    };

    const Account& account_of(const RecordView& r) {
        if (const Account* known = cache_.find(r.category, r.padded)) return *known;
        Scratch text(account_room(prefix_, r.category));
        std::size_t width = 0;
        std::string name(text.begin(), put_account(text.begin(), prefix_, r.category, width, bytes_));
        width += prefix_width_ + 1;
        PostingStart start(kPosting, name, width);
        return cache_.remember(r.category, Account{std::move(name), width, std::move(start)});
    }

    // The rest of the entry of a padded record after the declaration, when its payee texts
    // are plain (printable ASCII without ";" or "|", no blank at either end, no status mark
    // or code in front), each text in one move: the payee line and the postings. p moves to
    // its end. False, nothing written, for another record.
    bool put_padded_rest(char*& p, const RecordView& r, const Account& account) const {
        if (!PaddedText::fits(r.person) || !PaddedText::fits(r.item) || !PaddedText::fits(r.amount) ||
            r.amount.empty() || !account.start.fits() || !cash_start_.fits()) {
            return false;
        }
        const PaddedText person(r.person), item(r.item);
        auto bare = [](std::string_view s) { return s.empty() || (s.front() != ' ' && s.back() != ' '); };
        if (!person.plain<';', '|'>() || !item.plain<';', '|'>() || !bare(r.person) || !bare(r.item)) return false;
        const char first = !r.person.empty() ? r.person[0] : !r.item.empty() ? r.item[0] : ' ';
        if (first == '*' || first == '!' || first == '(') return false;
        char* at = put_iso_date(p, r);
        if (person.size() + item.size() > 0) {
            *at++ = ' ';
            at = person.put(at);
            if (person.size() > 0 && item.size() > 0) at = put_text(at, " | ");
            at = item.put(at);
        }
        *at++ = '\n';
        // The amount as it is, and the other side: the amount negated ("-" off, or on unless
        // it is zero).
        const bool negative = r.amount[0] == '-';
        const PaddedText digits(r.amount.substr(negative ? 1 : 0));
        at = put_posting(at, kPosting, account.start, negative, digits);
        at = put_posting(at, kPosting, cash_start_, !negative && !digits.all_of<'0', '.'>(), digits);
        p = at;
        return true;
    }

    // The date and, after a blank, the description when there is one; with its line end.
    char* put_payee_line(char* p, const RecordView& r) const {
        p = put_iso_date(p, r);
        char* const description = p + 1;
        char* const description_end = put_description(description, r, bytes_);
        if (description_end > description) {
            *p = ' ';
            p = description_end;
        }
        *p++ = '\n';
        return p;
    }

    const JournalBytes& bytes_ = journal_bytes();
    std::string prefix_, cash_;
    bool declare_;
    std::size_t prefix_width_, cash_width_;  // in code points, for lining up the amounts
    PostingStart cash_start_;
    TextCache<Account> cache_;                     // category text -> its account
    std::set<std::string, std::less<>> declared_;  // accounts declared so far
    bool first_ = true;
};

}  // namespace

std::unique_ptr<FormatWriter> journal_writer(const WriteOptions& options) {
    return std::make_unique<JournalWriter>(options);
}

std::string journal_description(const Record& r) {
    Scratch text(3 * (r.person.size() + r.item.size()) + 4);
    return std::string(text.begin(), put_description(text.begin(), view_of(r), journal_bytes()));
}

std::string journal_account(std::string_view prefix, std::string_view category) {
    Scratch account(account_room(prefix, category));
    std::size_t code_points = 0;
    return std::string(account.begin(), put_account(account.begin(), prefix, category, code_points, journal_bytes()));
}

}  // namespace exporter
