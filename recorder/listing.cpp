#include "recorder/listing.hpp"

#include <string>
#include <string_view>

#include "ledger/ledger_file.hpp"
#include "recorder/colours.hpp"
#include "recorder/notices.hpp"
#include "screenkit/colour.hpp"
#include "dostext/text.hpp"

namespace recorder {

namespace {

constexpr int kLinesPerPage = 20;
constexpr int kFirstRecordRow = 4;
// What one line can show from row 1 on; the rest of a longer line is read past unheld.
constexpr std::size_t kLineKeep = static_cast<std::size_t>(sk::kRows) * sk::kCols;

using namespace colours;

// The listing's fixed texts (sk::Text: text, row, column, colour choice); its colours are
// those of colours.hpp, notices about the ledger in the notice colours.
constexpr sk::Text kPrompt{"  Press any key to continue  ", 24, 26, kListPrompt};

// clang-format off
constexpr sk::Text kHeadings[] = {
    {"Month Day       Amount", 2, 1, kListHeading},
    {"Person Paid", 2, 26, kListHeading},
    {"Item", 2, 51, kListHeading},
    {"Category", 2, 66, kListHeading},
};
// clang-format on
// The rules under the headings, on row 3: their lengths and columns.
constexpr struct { int length, column; } kRules[] = {{5, 1}, {3, 7}, {6, 17}, {11, 26}, {4, 51}, {8, 66}};

// The page header: the title with the year of today, the headings and their rules.
void draw_header(sk::Console& console, const std::string& year) {
    sk::draw(console, {"   " + year + " Cash Expense Record  ", 1, 26, kTitle});
    for (const sk::Text& heading : kHeadings) sk::draw(console, heading);
    for (const auto& rule : kRules) {
        sk::draw(console, {std::string(static_cast<std::size_t>(rule.length), '\xC4'), 3, rule.column, kListHeading});
    }
}

// The prompt between pages and at the end: waits for any key, extended keys included.
void wait_at_prompt(sk::Console& console) {
    sk::draw(console, kPrompt);
    console.cursor_off();
    sk::typed_key(console);
}

class Pages {
public:
    explicit Pages(sk::Console& console) : console_(console), year_(ledger::year_field(console.today().year)) {}

    // One line at the next row, a new page first when the last one is full.
    void add(std::string_view text, sk::Colours in) {
        if (count_ % kLinesPerPage == 0) {
            if (count_ > 0) {
                row_ = kFirstRecordRow;
                wait_at_prompt(console_);
            }
            console_.cursor_on();
            console_.clear_screen();
            draw_header(console_, year_);
        }
        sk::draw(console_, {text, row_, 1, in});
        ++row_;
        ++count_;
    }

private:
    sk::Console& console_;
    std::string year_;
    long long count_ = 0;
    int row_ = kFirstRecordRow;
};

}  // namespace

void list_expenses(sk::Console& console, const std::string& expense_file) {
    console.clear_screen();
    ledger::LedgerReader in(expense_file, kLineKeep);
    Pages pages(console);
    if (!in.opened().ok()) pages.add("  " + unreadable_text(expense_file, in.opened()) + "  ", kNotice);

    std::string_view line;
    while (in.next(line)) pages.add(line, kListRecord);
    if (std::uint64_t hidden = in.hidden_from_line(); hidden != 0) {
        pages.add("  " + hidden_lines_text(expense_file, hidden) + "  ", kNotice);
    }
    wait_at_prompt(console);
    console.cursor_on();
}

}  // namespace recorder
