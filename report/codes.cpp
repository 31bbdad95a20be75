/*
 * Sorts the records of an abbreviations file into a sheet of codes by question, and turns such a
 * sheet into a report with one table a question. code_sheet fills the sheet in file order and asks
 * find before it adds a code, so the first definition wins; code_sheet_report then looks up each
 * code's text in the tally of its question. The value of a Question is the index into the field
 * letters, the names, the sheet's codes and the tallies, so their orders must agree.
 */
#include "report/codes.hpp"

#include <algorithm>
#include <utility>

#include "dostext/text.hpp"
#include "dostext/utf8.hpp"

namespace report {

namespace {

int index_of(Question q) { return static_cast<int>(q); }

// The question whose codes a record with this first character defines.
const Question* question_of(char letter) {
    for (const Question& q : kQuestions)
        if (field_letter(q) == letter) return &q;
    return nullptr;
}

std::string question_title(Question q) {
    switch (q) {
        case Question::person: return "Person paid (p)";
        case Question::item: return "Item (i)";
        case Question::category: return "Category (c)";
    }
    return "";
}

}  // namespace

char field_letter(Question q) { return "pic"[index_of(q)]; }

std::string code_text(char code) { return dos::to_utf8(std::string(1, code)); }

std::string_view question_name(Question q) {
    constexpr std::string_view names[] = {"person", "item", "category"};
    return names[index_of(q)];
}

std::size_t field_width(Question q) {
    return (q == Question::person ? ledger::kPersonWidth : ledger::kItemWidth) - ledger::kTextIndent;
}

// The reference points into r and is good only as long as r is.
const std::string& answer_of(const ledger::Record& r, Question q) {
    switch (q) {
        case Question::person: return r.person;
        case Question::item: return r.item;
        case Question::category: break;
    }
    return r.category;
}

std::string stored_text(std::string_view text, Question q) {
    const std::string safe = ledger::file_safe(text.substr(0, field_width(q)));
    return std::string(dos::trimmed(safe));
}

// The pointer goes into the question's vector, so it holds only until another code is added to
// that question.
const Code* CodeSheet::find(Question q, char code) const {
    for (const Code& c : of(q))
        if (c.code == code) return &c;
    return nullptr;
}

std::string CodeSheet::free_letters(Question q) const {
    std::string free;
    for (const char* range : {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}) {
        for (const char* c = range; *c != '\0'; ++c)
            if (find(q, *c) == nullptr) free += *c;
    }
    return free;
}

// Leaves present false: the caller sets it when the file is there, as the report's first note
// depends on it.
CodeSheet code_sheet(std::string file, const std::vector<ledger::CodeRecord>& records) {
    CodeSheet sheet;
    sheet.file = std::move(file);
    for (const ledger::CodeRecord& r : records) {
        // The code is the third character, so a shorter record defines nothing and goes to unread,
        // whatever its letter.
        const Question* q = r.text.size() >= 3 ? question_of(r.text[0]) : nullptr;
        if (q == nullptr) {
            sheet.unread.push_back(r);
            continue;
        }
        // In "p j John" the code is j and the text starts at index 4. A record of three characters
        // gets an empty text; substr(4) would throw on it.
        Code code{r.text[2], r.text.size() > 4 ? r.text.substr(4) : std::string(), r.line};
        if (const Code* first = sheet.find(*q, code.code)) {
            sheet.again.push_back(CodeAgain{*q, std::move(code), first->line, first->text});
        } else {
            sheet.codes[index_of(*q)].push_back(std::move(code));
        }
    }
    return sheet;
}

Report code_sheet_report(const CodeSheet& sheet, const std::array<TextTally, 3>& tallies,
                         const std::vector<std::string>& ledgers) {
    Report report;
    report.title = "Codes of " + sheet.file;
    std::string counted;
    for (const std::string& l : ledgers) counted += (counted.empty() ? "" : ", ") + l;
    report.notes.push_back(sheet.present ? "Uses: how many transactions of " + counted + " hold the code's text."
                                         : sheet.file +
                                               " is not there: no code is defined yet. Answer x/Text "
                                               "at a question of the form to define x.");
    for (const CodeAgain& a : sheet.again) {
        report.notes.push_back("Line " + std::to_string(a.code.line) + " defines " +
                               std::string(question_name(a.question)) + " code " + code_text(a.code.code) +
                               " again; line " + std::to_string(a.first_line) + " comes first and wins.");
    }
    for (const ledger::CodeRecord& r : sheet.unread) {
        // The cut comes before the conversion, while a character is still one byte, so it cannot
        // split a UTF-8 sequence.
        report.notes.push_back("Line " + std::to_string(r.line) +
                               " is read by no question: " + dos::to_utf8("\"" + r.text.substr(0, 40) + "\"") + ".");
    }
    for (Question q : kQuestions) {
        Table t;
        t.title = question_title(q);
        t.columns = {{"Code", Kind::text}, {"Text", Kind::text}, {"Uses", Kind::count}};
        std::int64_t uses = 0;
        const TextTally& tally = tallies[index_of(q)];
        // In the order of their letters, a before A before b.
        std::vector<Code> codes = sheet.of(q);
        // The key is the lower-case letter, then whether the code is a capital: B gives (98, true)
        // and sorts after b (98, false) and before c (99, false).
        std::stable_sort(codes.begin(), codes.end(), [](const Code& a, const Code& b) {
            const auto key = [](char c) {
                return std::pair(c >= 'A' && c <= 'Z' ? c | 0x20 : c, c >= 'A' && c <= 'Z');
            };
            return key(a.code) < key(b.code);
        });
        for (const Code& c : codes) {
            // The ledger keeps only what fits its field, so the lookup uses the stored form: an
            // item text of 15 characters is sought by its first 12. The table still shows the
            // whole text.
            const auto found = tally.find(stored_text(c.text, q));
            const std::int64_t n = found == tally.end() ? 0 : static_cast<std::int64_t>(found->second.count);
            uses += n;
            t.rows.push_back({Cell::of_text(code_text(c.code)), Cell::of_text(dos::to_utf8(ledger::file_safe(c.text))),
                              Cell::of(n)});
        }
        // The free letters stand in the Text column, and the last cell is the sum of the counts
        // above it.
        t.total = Row{Cell::of_text("free"), Cell::of_text(sheet.free_letters(q)), Cell::of(uses)};
        report.tables.push_back(std::move(t));
    }
    return report;
}

}  // namespace report
