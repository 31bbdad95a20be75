/*
 * Turns the answers of each entry into a checked transaction, held in memory in a Plan; no file is
 * written here. Planner::add converts each answer to code page 437, takes it by the form's rules
 * and passes those that may hold a code to use_code; check_record then reads the built record
 * back. Entries share codes_ and plan_, so they must be added in the order given: later ones can
 * use a code that an earlier one defined. A wrong entry leaves problems and no transaction, and
 * main.cpp then writes nothing.
 */
#include "adder/add.hpp"

#include "answers/codes.hpp"
#include "dostext/text.hpp"
#include "dostext/utf8.hpp"
#include "ledger/command_line.hpp"
#include "ledger/record.hpp"

namespace adder {

namespace {

using answers::Question;
using ledger::quoted;

// How an answer is named in a message: "the item 'stamps'".
std::string named(Question q, std::string_view given) {
    return "the " + std::string(answers::question_name(q)) + " " + quoted(given);
}

std::string key_name(char byte) {
    switch (byte) {
        case '\x03': return "Ctrl-C";
        case '\x08': return "Backspace";
        case '\x0d': return "Enter";
        default: return "Escape";
    }
}

// The answer in code page 437, or what keeps it from being stored as the form would.
std::optional<std::string> in_code_page(Question q, const std::string& given, std::string& text) {
    std::size_t at = 0;
    if (dos::to_cp437(given, text, at)) {
        const std::size_t key = text.find_first_of(answers::kKeyBytes);
        if (key == std::string::npos) return std::nullopt;
        return named(q, given) + " holds " + quoted(dos::to_utf8(text.substr(key, 1))) +
               ", which the form takes as the key " + key_name(text[key]) + ": no answer can hold it";
    }
    // Decoding from the same position tells two failures apart: if a code point is found, next
    // ends just past it, so the bytes from at to next are the whole character for the message; if
    // not, the bytes are malformed.
    std::size_t next = at;
    if (!dos::next_code_point(given, next)) {
        return named(q, given) + " is not UTF-8 text (byte " + std::to_string(at + 1) + ")";
    }
    return named(q, given) + " holds " + quoted(given.substr(at, next - at)) +
           ", a character that code page 437, the ledger's, does not have";
}

// The record line as the file will hold it, without its line end.
std::string stored_line(const ledger::RecordFields& fields) {
    std::string line = ledger::record_line(fields);
    // Counts on record_line giving at least its two-byte line end; on anything shorter, size() - 2
    // would wrap round to a huge size.
    line.resize(line.size() - 2);
    return line;
}

}  // namespace

bool Planner::load() {
    if (loaded_) return load_result_.ok();
    // Set whatever the read gives, so the file is read at most once and each later code meets the
    // same result, failure included.
    loaded_ = true;
    load_result_ = codes_.read(file_);
    return load_result_.ok();
}

const std::string* Planner::find(char letter, char code) { return codes_.find(letter, code); }

bool Planner::use_code(const Entry& entry, Question q, std::string& answer) {
    const std::string& given = entry.answers[static_cast<std::size_t>(q)];
    const char letter = answers::field_letter(q);
    const answers::CodeUse use = answers::code_use(answer);
    // Plain text leaves before load(), so answers without codes do not need the abbreviations file
    // to be readable.
    if (use.kind == answers::CodeUse::Kind::none) return true;
    if (!load()) {
        const char* what = use.kind == answers::CodeUse::Kind::look_up ? " is a code" : " defines a code";
        problem(entry, named(q, given) + what + ", but " + file_ + " cannot be read: " + load_result_.message());
        return false;
    }
    if (use.kind == answers::CodeUse::Kind::look_up) {
        // A code that is not found is no problem: the single character stays as the answer.
        if (const std::string* text = find(letter, use.code)) answer = ledger::file_safe(*text);
        return true;
    }
    if (!ledger::definition_line(letter, use.code, use.text)) {
        problem(entry, named(q, given) + " defines a code whose text holds both a comma and a double quote, which " +
                           file_ + " cannot store");
        return false;
    }
    // The table serves later look-ups, the plan is what gets written. Both keep the definition
    // even if another answer of this entry proves wrong; main.cpp stops before writing once a
    // problem is noted.
    codes_.add(letter, use.code, use.text);
    plan_.definitions.push_back({letter, use.code, use.text});
    answer = use.text;
    return true;
}

bool Planner::check_record(const Entry& entry, const answers::Transaction& t) {
    const std::string& date = entry.answers[0];
    const std::string& amount = entry.answers[1];
    ledger::Record record;
    std::string reason, warning;
    const std::string_view day = dos::trimmed(t.fields.day);
    const bool day_digits = !day.empty() && day.find_first_not_of("0123456789") == std::string_view::npos;
    if (t.fields.month.size() != ledger::kMonthWidth || t.fields.day.size() != ledger::kDayWidth || !day_digits) {
        const char* part = t.fields.month.size() != ledger::kMonthWidth ? "month from 1 to 12" : "day from 1 to 31";
        problem(entry, named(Question::date, date) + " names no " + part + " (a date is 3/5 for March 5)");
        return false;
    }
    // The date alone first, so that the message names the answer at fault.
    ledger::RecordFields date_only{t.fields.month, t.fields.day, ledger::amount_field("0.00"), "", "", ""};
    if (!ledger::parse_record(stored_line(date_only), year_, record, reason, warning)) {
        problem(entry, named(Question::date, date) + ": " + reason);
        return false;
    }
    // The date has passed on its own by now, so a failure here is put down to the amount.
    if (!ledger::parse_record(stored_line(t.fields), year_, record, reason, warning)) {
        problem(entry, named(Question::amount, amount) + ": " + reason);
        return false;
    }
    // The line parses, but a warning is refused as well; the message sets the amount as stored
    // beside the amount as it reads back.
    if (!warning.empty()) {
        problem(entry, named(Question::amount, amount) + " would be stored as " +
                           quoted(dos::to_utf8(dos::trimmed(t.fields.amount))) + ", which reads as " +
                           dos::to_utf8(dos::trimmed(t.display_amount)) +
                           ": give it as digits with at most one point, such as 1234.50");
        return false;
    }
    return true;
}

void Planner::add(const Entry& entry) {
    // plan_.problems is shared by all entries, so the count before this one tells at the end
    // whether it added any.
    const std::size_t problems_before = plan_.problems.size();
    std::array<std::string, answers::kQuestionCount> taken;
    for (int i = 0; i < answers::kQuestionCount; ++i) {
        const auto q = static_cast<Question>(i);
        const std::string& given = entry.answers[static_cast<std::size_t>(i)];
        std::string& answer = taken[static_cast<std::size_t>(i)];
        if (auto wrong = in_code_page(q, given, answer)) {
            // A wrong answer moves on to the next question instead of returning, so one pass
            // reports the problems of all the answers.
            problem(entry, *wrong);
            continue;
        }
        // Measured after the conversion, when one byte is one character; in UTF-8 an accented
        // letter would count as two.
        const std::size_t kept = answers::kept_characters(q);
        if (answer.size() > kept) {
            // The form takes no more keys: a longer date or amount is no answer it could be
            // given, a longer text is cut where the form would have cut it.
            if (answers::field_letter(q) == 0) {
                problem(entry,
                        named(q, given) + " is longer than the " + std::to_string(kept) + " characters the form takes");
                continue;
            }
            answer.resize(kept);
        }
        answers::take_answer(q, answer);
        if (answers::field_letter(q) != 0 && !use_code(entry, q, answer)) continue;
        // Only a note: the answer in taken is not shortened here, and the entry can still become a
        // transaction.
        if (const std::size_t width = answers::field_width(q); width > 0 && answer.size() > width) {
            plan_.notes.push_back({entry.line, named(q, given) + " is cut to " +
                                                   quoted(dos::to_utf8(answer.substr(0, width))) + ", the " +
                                                   std::to_string(width) + " characters its field holds"});
        }
    }
    // A rejected answer leaves its place in taken unfinished, so no record may be built from it.
    if (plan_.problems.size() != problems_before) return;
    answers::Transaction t = answers::make_transaction(taken, today_);
    if (check_record(entry, t)) plan_.transactions.push_back(std::move(t));
}

}  // namespace adder
