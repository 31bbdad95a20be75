#include "recorder/notices.hpp"

#include "ledger/ledger_file.hpp"
#include "screenkit/colour.hpp"
#include "screenkit/text.hpp"

namespace recorder {

namespace {

constexpr sk::Colours kFailure{0, 7, 15, 4};
constexpr sk::Colours kBlank{7, 0, 7, 0};
constexpr std::size_t kRoom = 75;
// How often a wait for another program's lock tries the lock again between keys.
constexpr int kLockRetryMs = 100;

// The file name cut from the left so that fixed more characters still fit on the row.
std::string fitted(std::string file, std::size_t fixed) {
    if (fixed + file.size() > kRoom) {
        std::size_t keep = kRoom > fixed + 3 ? kRoom - fixed - 3 : 0;
        file = "..." + sk::right(file, static_cast<long>(keep));
    }
    return file;
}

}  // namespace

std::string failure_text(const std::string& what, const std::string& file, const std::string& reason,
                         const std::string& verb) {
    const std::size_t fixed = what.size() + verb.size() + reason.size() + 4;
    return what + " " + verb + " " + fitted(file, fixed) + ": " + reason;
}

void show_notice(sk::Console& console, int colour_flag, const std::string& text) {
    clear_notice(console, colour_flag);
    console.write_at(sk::left("  " + text + "  ", 79), kNoticeRow, 1, sk::colour(colour_flag, kFailure));
}

void clear_notice(sk::Console& console, int colour_flag) {
    console.write_at(std::string(79, ' '), kNoticeRow, 1, sk::colour(colour_flag, kBlank));
}

std::string unreadable_text(const std::string& file, const ledger::IoResult& r) {
    return fitted(file, r.message().size() + 1) + " " + r.message();
}

std::string hidden_lines_text(const std::string& file, std::uint64_t line) {
    const std::string rest = ": lines from " + std::to_string(line) + " on follow an end mark (Ctrl-Z): unread";
    return fitted(file, rest.size()) + rest;
}

std::string ledger_notice(const std::string& expense_file) {
    ledger::LedgerReader reader(expense_file, 0);
    if (!reader.opened().ok()) return unreadable_text(expense_file, reader.opened());
    std::string_view line;
    while (reader.next(line)) {
    }
    const std::uint64_t hidden = reader.hidden_from_line();
    return hidden == 0 ? "" : hidden_lines_text(expense_file, hidden);
}

ledger::KeepWaiting LockWait::keep_waiting() {
    return [this] {
        if (!shown_) {
            const std::string rest = ": in use by another program; Esc gives up";
            const std::string text = "Waiting for " + fitted(file_, 12 + rest.size()) + rest;
            show_notice(console_, flag_, text);
            shown_ = true;
        }
        try {
            return console_.poll_key_for(kLockRetryMs) != sk::key::kEscape;
        } catch (const sk::Interrupted&) {
            console_.set_parting_words(unfinished_ + ": " + kEndedWhileWaiting);
            throw;
        }
    };
}

void LockWait::done() {
    if (shown_) clear_notice(console_, flag_);
    shown_ = false;
}

}  // namespace recorder
