#include "recorder/listing.hpp"

#include <string>
#include <string_view>

#include "ledger/ledger_file.hpp"
#include "recorder/notices.hpp"
#include "screenkit/colour.hpp"
#include "dostext/text.hpp"

namespace recorder {

namespace {

constexpr int kLinesPerPage = 20;
constexpr int kFirstRecordRow = 4;
// What one line can show from row 1 on; the rest of a longer line is read past unheld.
constexpr std::size_t kLineKeep = static_cast<std::size_t>(sk::kRows) * sk::kCols;

// The listing's colours (mono fg, mono bg / colour fg, colour bg), each named once, and its
// fixed texts (sk::Text: text, row, column, colour choice). Notices about the ledger are in
// the failure colours of notices.hpp.
constexpr sk::Colours kTitle{0, 7, 14, 4};       // row 1 from column 26
constexpr sk::Colours kHeading{7, 0, 10, 0};     // the headings and their rules
constexpr sk::Colours kRecordLine{7, 0, 15, 0};  // at column 1 of rows 4 to 23
constexpr sk::Text kPrompt{"  Press any key to continue  ", 24, 26, {7, 0, 15, 5}};

// clang-format off
constexpr sk::Text kHeadings[] = {
    {"Month Day       Amount", 2, 1, kHeading},
    {"Person Paid", 2, 26, kHeading},
    {"Item", 2, 51, kHeading},
    {"Category", 2, 66, kHeading},
};
// clang-format on
// The rules under the headings, on row 3: their lengths and columns.
constexpr struct { int length, column; } kRules[] = {{5, 1}, {3, 7}, {6, 17}, {11, 26}, {4, 51}, {8, 66}};

// The page header: the title with the year of today, the headings and their rules.
void draw_header(sk::Console& console, int flag, const std::string& year) {
    sk::draw(console, flag, {"   " + year + " Cash Expense Record  ", 1, 26, kTitle});
    for (const sk::Text& heading : kHeadings) sk::draw(console, flag, heading);
    for (const auto& rule : kRules) {
        sk::draw(console, flag, {std::string(static_cast<std::size_t>(rule.length), '\xC4'), 3, rule.column, kHeading});
    }
}

// The prompt between pages and at the end: waits for any key, extended keys included.
void wait_at_prompt(sk::Console& console, int flag) {
    sk::draw(console, flag, kPrompt);
    console.cursor_off();
    while (console.poll_key_text().empty()) {
    }
}

class Pages {
public:
    Pages(sk::Console& console, int flag)
        : console_(console), flag_(flag), year_(ledger::year_field(console.today().year)) {}

    // One line at the next row, a new page first when the last one is full.
    void add(std::string_view text, int attribute) {
        if (count_ % kLinesPerPage == 0) {
            if (count_ > 0) {
                row_ = kFirstRecordRow;
                wait_at_prompt(console_, flag_);
            }
            console_.cursor_on();
            console_.clear_screen();
            draw_header(console_, flag_, year_);
        }
        console_.write_at(text, row_, 1, attribute);
        ++row_;
        ++count_;
    }

private:
    sk::Console& console_;
    int flag_;
    std::string year_;
    long long count_ = 0;
    int row_ = kFirstRecordRow;
};

}  // namespace

void list_expenses(sk::Console& console, const std::string& expense_file, int colour_flag) {
    console.clear_screen();
    ledger::LedgerReader in(expense_file, kLineKeep);
    Pages pages(console, colour_flag);
    const int notice = sk::colour(colour_flag, kFailureColours);
    if (!in.opened().ok()) pages.add("  " + unreadable_text(expense_file, in.opened()) + "  ", notice);

    const int record_attribute = sk::colour(colour_flag, kRecordLine);
    std::string_view line;
    while (in.next(line)) pages.add(line, record_attribute);
    if (std::uint64_t hidden = in.hidden_from_line(); hidden != 0) {
        pages.add("  " + hidden_lines_text(expense_file, hidden) + "  ", notice);
    }
    wait_at_prompt(console, colour_flag);
    console.cursor_on();
}

}  // namespace recorder
