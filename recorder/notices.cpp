#include "recorder/notices.hpp"

#include <algorithm>
#include <optional>

#include "ledger/ledger_file.hpp"
#include "ledger/record.hpp"
#include "recorder/colours.hpp"
#include "screenkit/colour.hpp"
#include "dostext/text.hpp"

namespace recorder {

namespace {

// The notice's cells on its row, from column 1; a text has two blanks on either side where
// it leaves room for them, and may take the whole width where it needs it.
constexpr std::size_t kRoom = 79;
constexpr std::size_t kMargin = 2;
// How often a file another program holds locked is tried again while the user may press Esc.
constexpr int kLockRetryMs = 100;

// The file name, whole when the text fits the row (fixed more characters with it), else
// cut from the left so that the text keeps its margins.
std::string fitted(std::string file, std::size_t fixed) {
    if (fixed + file.size() > kRoom) {
        const std::size_t room = kRoom - 2 * kMargin;
        std::size_t keep = room > fixed + 3 ? room - fixed - 3 : 0;
        file = "..." + dos::right(file, static_cast<long>(keep));
    }
    return file;
}

}  // namespace

std::string failure_text(const std::string& what, const std::string& file, const std::string& reason,
                         const std::string& verb) {
    const std::size_t fixed = what.size() + verb.size() + reason.size() + 4;
    return what + " " + verb + " " + fitted(file, fixed) + ": " + reason;
}

void show_notice(sk::Console& console, const std::string& text) {
    clear_notice(console);
    const std::size_t lead = text.size() < kRoom ? std::min(kMargin, kRoom - text.size()) : 0;
    sk::draw(console, {dos::left(std::string(lead, ' ') + text + std::string(kMargin, ' '), kRoom), kNoticeRow, 1,
                       colours::kNotice});
}

void clear_notice(sk::Console& console) {
    sk::draw(console, {std::string(kRoom, ' '), kNoticeRow, 1, colours::kBlank});
}

std::string unreadable_text(const std::string& file, const ledger::IoResult& r) {
    return fitted(file, r.message().size() + 1) + " " + r.message();
}

std::string hidden_lines_text(const std::string& file, std::uint64_t line) {
    const std::string rest = ": lines from " + std::to_string(line) + " on follow an end mark (Ctrl-Z): unread";
    return fitted(file, rest.size()) + rest;
}

std::string other_year_text(const std::string& file, std::string_view ledger_year, std::string_view this_year) {
    const std::string text = " is the ledger of " + std::string(ledger_year) + ", not " + std::string(this_year) +
                             ": purslog NEW starts " + std::string(this_year);
    return fitted(file, text.size()) + text;
}

std::string ledger_notice(const std::string& expense_file, int this_year) {
    ledger::LedgerReader reader(expense_file, ledger::kYearColumn + 3);
    if (!reader.opened().ok()) return unreadable_text(expense_file, reader.opened());
    if (const std::uint64_t hidden = ledger::hidden_from_line(expense_file); hidden != 0) {
        return hidden_lines_text(expense_file, hidden);
    }

    const std::string_view first = reader.first_line();
    const std::optional<int> year = ledger::header_year(first);
    if (!year || this_year < 1 || this_year > ledger::kLastYear || *year == this_year) return "";
    return other_year_text(expense_file, first.substr(ledger::kYearColumn - 1, 4), ledger::year_field(this_year));
}

std::string new_year_failure_text(const std::string& expense_file, const ledger::NewYearResult& r) {
    if (r.ok()) return "";
    const std::string reason = r.result.message();
    if (r.archive_failed) {
        return "New year NOT started, " + fitted(r.archive, reason.size() + 34) + " NOT SAVED: " + reason;
    }
    return "New year NOT started, " + fitted(expense_file, reason.size() + 34) + " unchanged: " + reason;
}

ledger::KeepWaiting LockWait::keep_waiting() {
    return [this] {
        if (!shown_) {
            const std::string rest = ": in use by another program; Esc gives up";
            const std::string text = "Waiting for " + fitted(file_, 12 + rest.size()) + rest;
            show_notice(console_, text);
            shown_ = true;
        }
        try {
            const sk::KeyEvent event = console_.read_key(kLockRetryMs);
            return event.pasted || event.code != sk::key::kEscape;  // a paste answers nothing
        } catch (const sk::Interrupted&) {
            console_.set_parting_words(unfinished_ + ": " + kEndedWhileWaiting);
            throw;
        }
    };
}

void LockWait::done() {
    if (shown_) clear_notice(console_);
    shown_ = false;
}

}  // namespace recorder
