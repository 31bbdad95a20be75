/*
 * Looks over ledger records as they are read and turns doubtful entries into findings with a place
 * and an advice. A Check is built from the abbreviations file's codes; begin_file must come before
 * the records and notices of a ledger, because each finding takes the latest name and its index.
 * take() judges a record on its own and also keeps a hash and text counts, since repeats and texts
 * worth a code show up only after reading. findings() joins both kinds and puts them in order, and
 * check_text or check_csv writes the result.
 */
#include "report/check.hpp"

#include <algorithm>
#include <functional>
#include <string_view>

#include "dostext/text.hpp"
#include "dostext/utf8.hpp"
#include "report/writers.hpp"

namespace report {

namespace {

// A text typed out this often, with no code for it, is worth a code.
constexpr std::uint64_t kTypedOften = 3;

// Makes ledger bytes fit for a message: the text is brought to its file form while still CP437,
// and converted to UTF-8 last.
std::string shown(std::string_view cp437) { return "\"" + dos::to_utf8(ledger::file_safe(cp437)) + "\""; }

// "columns 27-50": where the question's text stands in a record line.
std::string columns_of(Question q) {
    // The offset starts as the number of columns before the first answer, 23 by the columns the
    // advice texts name. With an indent of 3 and a width of 24, the first text runs from 23 + 3 +
    // 1 = 27 to 50.
    std::size_t field = ledger::kMonthWidth + ledger::kDayWidth + ledger::kAmountWidth;
    for (Question before : kQuestions) {
        if (before == q) break;
        field += field_width(before) + ledger::kTextIndent;
    }
    // Adding 1 turns the offset into a column counted from 1; the end is inclusive, hence the - 1
    // below. check_answers cuts the leading word "columns " off by its length, so the two must
    // change together.
    const std::size_t first = field + ledger::kTextIndent + 1;
    return "columns " + std::to_string(first) + "-" + std::to_string(first + field_width(q) - 1);
}

// "the item and the category", "the person, the item and the category".
std::string listed(const std::vector<Question>& questions) {
    std::string out;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        if (i > 0) out += i + 1 == questions.size() ? " and " : ", ";
        out += "the " + std::string(question_name(questions[i]));
    }
    return out;
}

// "g, p and s": the codes in the order of their characters.
std::string codes_listed(const std::vector<Code>& codes) {
    std::string letters;
    for (const Code& c : codes) letters += c.code;
    // Sorting by character value puts digits before capitals and capitals before lower case,
    // whatever order the sheet defines them in.
    std::sort(letters.begin(), letters.end());
    std::string out;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i > 0) out += i + 1 == letters.size() ? " and " : ", ";
        out += code_text(letters[i]);
    }
    return out;
}

// Judges the digits as text, without converting: "0.00" and an empty amount count as zero, "0.05"
// does not.
bool zero_amount(const std::string& amount) { return amount.find_first_of("123456789") == std::string::npos; }

// Condenses what makes two transactions the same, so that a record costs a fixed few bytes to
// remember. The amount goes in as written, so "5.0" and "5.00" give different keys.
std::uint64_t record_hash(const ledger::Record& r) {
    std::string key = std::to_string(r.year) + "-" + std::to_string(r.month) + "-" + std::to_string(r.day);
    for (const std::string* s : {&r.amount, &r.person, &r.item, &r.category}) {
        // The zero byte keeps neighbouring fields apart: without it, person "ab" with item "c"
        // would give the same key as "a" with "bc".
        key += '\0';
        key += *s;
    }
    return std::hash<std::string>{}(key);
}

// A new notice kind needs a case both here and in notice_kind; without one it falls through to the
// empty text at the end.
std::string notice_advice(ledger::NoticeKind kind) {
    switch (kind) {
        case ledger::NoticeKind::not_record:
            return "Mend the line (month in columns 1-4, day 5-8, amount 9-23) or delete it: no program counts it as "
                   "it is.";
        case ledger::NoticeKind::record_warning:
            return "Write the amount as it was paid, with a point and two decimals (12.50).";
        case ledger::NoticeKind::new_year:
            return "Begin each year with purslog NEW, which keeps the old year as purslog-YYYY.dat; to read this file "
                   "as it is, give --wrap-year.";
        case ledger::NoticeKind::late_receipt:
            return "Nothing to do if the date is right; a receipt of another year belongs in that year's file.";
        case ledger::NoticeKind::after_today:
            return "Mend the month or the day if they were mistyped; a receipt of last year belongs in last year's "
                   "file.";
        case ledger::NoticeKind::hidden_lines:
            return "Delete the end mark (Ctrl-Z) before them if they belong to the ledger, or delete them.";
    }
    return "";
}

std::string notice_kind(ledger::NoticeKind kind) {
    switch (kind) {
        case ledger::NoticeKind::not_record: return "not-a-transaction";
        case ledger::NoticeKind::record_warning: return "amount";
        case ledger::NoticeKind::new_year: return "new-year";
        case ledger::NoticeKind::late_receipt: return "late-receipt";
        case ledger::NoticeKind::after_today: return "after-today";
        case ledger::NoticeKind::hidden_lines: return "hidden-lines";
    }
    return "";
}

// A letter for a code of the text: one of its own letters, lower case first, then any;
// none when every letter is taken.
char letter_for(std::string_view text, const std::string& taken) {
    // Candidates are listed in order of preference and the first free one wins, so repeated
    // letters do no harm. For "Gas" the list begins g, a, s, G, A, S; with g taken the answer is
    // a. Characters outside A-Z and a-z are passed over.
    std::string candidates;
    for (int upper = 0; upper < 2; ++upper) {
        for (char c : text) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                // Upper and lower case differ in ASCII by the bit 0x20: setting it gives the small
                // letter, clearing it the capital.
                candidates += static_cast<char>(upper ? (c & ~0x20) : (c | 0x20));
            }
        }
    }
    candidates += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (char c : candidates)
        if (taken.find(c) == std::string::npos) return c;
    // Zero stands for "no letter left"; callers test for it before they put the letter into an
    // advice.
    return 0;
}

}  // namespace

// The codes' texts are kept as a record would store them, so that a long text cut to its field is
// still recognised. The loop reads sheet_, because the parameter has been moved from by then.
Check::Check(CodeSheet sheet) : sheet_(std::move(sheet)) {
    for (Question q : kQuestions)
        for (const Code& c : sheet_.of(q)) coded_[static_cast<int>(q)].insert(stored_text(c.text, q));
}

void Check::begin_file(const std::string& name) { files_.push_back(name); }

void Check::add(std::uint64_t line, std::string kind, std::string what, std::string advice) {
    // The file's index is stored beside the finding so that sorting follows the order of reading,
    // not the names. With no file begun, the index would wrap round.
    found_.emplace_back(files_.size() - 1,
                        Finding{files_.back(), line, std::move(kind), std::move(what), std::move(advice)});
}

void Check::take(const ledger::Record& r, std::uint64_t line) {
    // A zero amount does not end the checking: the same record still has its answers looked at and
    // is still remembered for duplicates.
    if (zero_amount(r.amount)) {
        add(line, "zero-amount", "the amount is " + ledger::shown_amount(r.amount),
            "Enter at the amount, or an answer that is no number, stores $0.00: write the amount paid into columns "
            "9-23, or delete the line.");
    }
    check_answers(r, line);
    seen_.push_back(Seen{record_hash(r), files_.size() - 1, line});
}

void Check::single_letter(Question q, char letter, std::uint64_t line) {
    const std::string name(question_name(q)), code = code_text(letter);
    std::string what = "the " + name + " is \"" + code + "\", a single letter: no " + name + " code " + code +
                       " was defined when it was typed";
    std::string advice;
    // The sheet is the one of today, while the record holds the bare letter. If the letter is a
    // code now, its text can be proposed, cut to what the field holds; otherwise the user has to
    // supply the text.
    if (const Code* now = sheet_.find(q, letter)) {
        what += "; " + code + " now stands for " + shown(now->text);
        advice = "Write " + shown(stored_text(now->text, q)) + " into " + columns_of(q) + " in its place.";
    } else {
        what += sheet_.of(q).empty() ? "; " + sheet_.file + " defines no " + name + " code"
                                     : "; the " + name + " codes are " + codes_listed(sheet_.of(q));
        advice = "Write the whole text into " + columns_of(q) + ", and answer " + code + "/Text once to make " + code +
                 " its code.";
    }
    add(line, "single-letter", std::move(what), std::move(advice));
}

bool Check::full_field(const ledger::Record& r, Question q, std::uint64_t line) {
    const std::string& text = answer_of(r, q);
    // With a width of 24, a text of 23 characters passes and one of 24 is reported, unless it is
    // what a code's text leaves in the field. Lengths are in bytes, which in CP437 are characters.
    if (text.size() < field_width(q) || coded_[static_cast<int>(q)].contains(text)) return false;  // a code's text, cut
    const std::string name(question_name(q));
    std::string what = "the " + name + " " + shown(text) + " fills all " + std::to_string(field_width(q)) +
                       " characters of its field and may have been cut";
    std::string advice = "If it was, write a shorter text that fits " + columns_of(q) + ".";
    // The category is the last question; looking for one after it would read past the end of
    // kQuestions. The index also relies on the questions' values following the order of that
    // array.
    if (q != Question::category) {
        const Question next = kQuestions[static_cast<int>(q) + 1];
        const std::string next_name(question_name(next));
        if (answer_of(r, next).empty()) {
            what += "; the " + next_name + " after it is empty: after " + std::to_string(field_width(q) + 1) +
                    " characters the next key ends the " + name + ", and the Enter typed for it ended the " + next_name;
            advice += " Write the " + next_name + " into " + columns_of(next) + ".";
        }
    }
    add(line, "full-field", std::move(what), std::move(advice));
    return true;
}

void Check::count(Question q, const std::string& text, std::uint64_t line) {
    TextUse& use = tallies_[static_cast<int>(q)][text];
    // The place is noted at the first use alone, so the later finding points to where the text
    // first appeared.
    if (use.count++ == 0) {
        use.file = files_.size() - 1;
        use.line = line;
    }
}

void Check::check_answers(const ledger::Record& r, std::uint64_t line) {
    std::vector<Question> empty;
    // A full person followed by an empty item and an empty category yields one full-field finding
    // that covers the item, and one empty finding for the category: the flag reaches just the next
    // answer.
    bool after_full = false;  // the answer before was found to fill its field: its Enter may have ended this one
    for (Question q : kQuestions) {
        const std::string& text = answer_of(r, q);
        bool full = false;
        if (text.empty()) {
            if (!after_full) empty.push_back(q);
        } else if (text.size() == 1) {
            // Single characters stay out of the counts, so they are not later proposed as texts
            // that deserve a code.
            single_letter(q, text[0], line);
        } else {
            full = full_field(r, q, line);
            count(q, text, line);
        }
        after_full = full;
    }
    // Empty answers of one record are gathered into a single finding, not one for each question.
    if (!empty.empty()) {
        add(line, "empty", listed(empty) + (empty.size() == 1 ? " is empty" : " are empty"),
            "Write the text into the line if there was one (person " + columns_of(Question::person).substr(8) +
                ", item " + columns_of(Question::item).substr(8) + ", category " +
                columns_of(Question::category).substr(8) + ").");
    }
}

void Check::notice(const ledger::Notice& n) { add(n.line, notice_kind(n.kind), n.text, notice_advice(n.kind)); }

void Check::duplicates(std::vector<std::pair<std::size_t, Finding>>& out) const {
    std::vector<Seen> seen = seen_;
    std::stable_sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.hash < b.hash; });
    for (std::size_t i = 0, j = 0; i < seen.size(); i = j) {
        for (j = i + 1; j < seen.size() && seen[j].hash == seen[i].hash; ++j) {
            const Seen& first = seen[i];
            const std::string where = seen[j].file == first.file
                                          ? "line " + std::to_string(first.line)
                                          : files_[first.file] + ":" + std::to_string(first.line);
            out.emplace_back(seen[j].file, Finding{files_[seen[j].file], seen[j].line, "same-transaction",
                                                   "the same date, amount, person, item and category as " + where,
                                                   "If it was entered twice, delete this line."});
        }
    }
}

void Check::sheet_findings(std::vector<Finding>& out) const {
    // The list may already hold the ledgers' findings; this mark confines the sort at the end to
    // the ones added here.
    const std::size_t from = out.size();
    for (const CodeAgain& a : sheet_.again) {
        const std::string name(question_name(a.question)), code = code_text(a.code.code);
        const std::string first = "line " + std::to_string(a.first_line);
        if (a.code.text == a.first_text) {
            out.push_back(Finding{sheet_.file, a.code.line, "code-again",
                                  name + " code " + code + " is defined again with the same text as on " + first,
                                  "Delete this line: it changes nothing."});
            continue;
        }
        // Letters are taken per question, so a letter used for an item can still be offered for a
        // person.
        std::string taken;
        for (const Code& c : sheet_.of(a.question)) taken += c.code;
        const char letter = letter_for(a.code.text, taken);
        out.push_back(Finding{
            sheet_.file, a.code.line, "code-again",
            name + " code " + code + " is defined again, as " + shown(a.code.text) + "; " + first + " defines it as " +
                shown(a.first_text) + ", and the first one wins: " + code + " gives " + shown(a.first_text),
            letter == 0 ? "Delete the line, or free a letter for " + shown(a.code.text) + "."
                        : "To use " + shown(a.code.text) + ", give it a free letter: put " + code_text(letter) +
                              " in place of " + code + " on this line; or delete the line."});
    }
    for (const ledger::CodeRecord& r : sheet_.unread) {
        out.push_back(Finding{sheet_.file, r.line, "unread-code",
                              shown(r.text.substr(0, 40)) +
                                  " is read by no question: a code's line is p, i or c (in lower case), a blank, the "
                                  "code, a blank and the text",
                              "Mend the line or delete it."});
    }
    for (Question q : kQuestions) {
        for (const Code& c : sheet_.of(q)) {
            const std::string kept = stored_text(c.text, q);
            // Both lengths are measured after the same cleaning and trimming, so blanks at the
            // ends do not count as lost text. A text of 30 characters in a field of 24 is
            // reported; one that fits is skipped.
            if (dos::trimmed(ledger::file_safe(c.text)).size() <= kept.size()) continue;
            const std::string name(question_name(q));
            out.push_back(Finding{sheet_.file, c.line, "long-code",
                                  name + " code " + code_text(c.code) + " stands for " + shown(c.text) +
                                      ", and a record keeps " + std::to_string(field_width(q)) + " characters of the " +
                                      name + ": " + shown(kept),
                                  "Shorten the text here if " + shown(kept) + " does not read right."});
        }
    }
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
}

void Check::texts_without_code(std::vector<Finding>& out) const {
    for (Question q : kQuestions) {
        const TextTally& tally = tallies_[static_cast<int>(q)];
        const std::unordered_set<std::string>& coded = coded_[static_cast<int>(q)];
        std::string taken;
        for (const Code& c : sheet_.of(q)) taken += c.code;
        // Holds pointers into the tally instead of copies; they stay valid because the tally does
        // not change while this runs.
        std::vector<std::pair<const std::string*, const TextUse*>> often;
        for (const auto& entry : tally) {
            if (entry.second.count >= kTypedOften && !coded.contains(entry.first))
                often.emplace_back(&entry.first, &entry.second);
        }
        // The most used text comes first and so gets first choice of letter. Ties go to the
        // earlier first use, which makes the order, and with it the letters offered, the same on
        // each run.
        std::sort(often.begin(), often.end(), [](const auto& a, const auto& b) {
            if (a.second->count != b.second->count) return a.second->count > b.second->count;
            return std::tie(a.second->file, a.second->line) < std::tie(b.second->file, b.second->line);
        });
        const std::string name(question_name(q));
        for (const auto& [text, use] : often) {
            const char letter = letter_for(*text, taken);
            // A letter once offered is reserved, or two texts could be told to use the same one.
            // If g and r are free, "Gas" typed 9 times gets g and "Groceries" typed 5 times gets
            // r.
            if (letter != 0) taken += letter;
            out.push_back(Finding{
                files_[use->file], use->line, "no-code",
                "the " + name + " " + shown(*text) + " is typed out in full " + std::to_string(use->count) +
                    " times (first on this line), and no code stands for it",
                letter == 0 ? "Every letter is taken for the " + name + ", by a code or by a text above; a code can " +
                                  "also be a digit or a sign: answer 1/" + dos::to_utf8(*text) + ", say."
                            : "Answer " + code_text(letter) + "/" + dos::to_utf8(*text) + " once to make " +
                                  code_text(letter) + " its code, and " + code_text(letter) + " from then on."});
        }
    }
}

std::vector<Finding> Check::findings() const {
    // Works on a copy, so asking for the findings leaves the collected ones as they were and more
    // records may follow.
    std::vector<std::pair<std::size_t, Finding>> placed = found_;
    duplicates(placed);
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.line) < std::tie(b.first, b.second.line);
    });
    std::vector<Finding> out;
    for (auto& p : placed) out.push_back(std::move(p.second));
    sheet_findings(out);
    texts_without_code(out);
    return out;
}

std::string check_text(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings) {
        // A finding about the whole file has no line to show, so the name stands alone.
        const std::string where = f.line == 0 ? f.file : f.file + ":" + std::to_string(f.line);
        out += wrapped(where + ": " + f.what, 4);
        out += wrapped("    " + f.advice, 4);
    }
    const std::size_t n = findings.size();
    return out +
           (n == 0 ? std::string("No findings.\n") : std::to_string(n) + (n == 1 ? " finding.\n" : " findings.\n"));
}

std::string check_csv(const std::vector<Finding>& findings) {
    std::string out;
    // The heading is written even when there are no findings; its order must match the fields of
    // the rows below.
    csv_row({"file", "line", "kind", "finding", "advice"}, out);
    for (const Finding& f : findings) {
        csv_row({f.file, f.line == 0 ? "" : std::to_string(f.line), f.kind, f.what, f.advice}, out);
    }
    return out;
}

}  // namespace report
