#include "recorder/listing.hpp"

#include <string_view>
#include <vector>

#include "ledger/ledger_file.hpp"
#include "recorder/notices.hpp"
#include "screenkit/colour.hpp"
#include "screenkit/text.hpp"

namespace recorder {

namespace {

constexpr int kLinesPerPage = 20;
constexpr int kFirstRecordRow = 4;
// What one line can show from row 1 on; the rest of a longer line is read past unheld.
constexpr std::size_t kLineKeep = static_cast<std::size_t>(sk::kRows) * sk::kCols;

// Text written at a place in a colour choice (mono fg, mono bg / colour fg, colour bg).
struct Element {
    std::string text;
    int row, column;
    sk::Colours colours;
};

std::string rule(int n) { return std::string(static_cast<std::size_t>(n), '\xC4'); }  // CP437 line

// The listing's screen: page header, record lines, notices and the prompt.
std::vector<Element> page_header(const std::string& year) {
    return {
        {"   " + year + " Cash Expense Record  ", 1, 26, {0, 7, 14, 4}},  // title
        {"Month Day       Amount", 2, 1, {7, 0, 10, 0}},
        {"Person Paid", 2, 26, {7, 0, 10, 0}},
        {"Item", 2, 51, {7, 0, 10, 0}},
        {"Category", 2, 66, {7, 0, 10, 0}},
        {rule(5), 3, 1, {7, 0, 10, 0}},
        {rule(3), 3, 7, {7, 0, 10, 0}},
        {rule(6), 3, 17, {7, 0, 10, 0}},
        {rule(11), 3, 26, {7, 0, 10, 0}},
        {rule(4), 3, 51, {7, 0, 10, 0}},
        {rule(8), 3, 66, {7, 0, 10, 0}},
    };
}
constexpr sk::Colours kRecordLine{7, 0, 15, 0};  // at column 1 of rows 4 to 23
constexpr sk::Colours kNotice{0, 7, 15, 4};
const Element kPrompt{"  Press any key to continue  ", 24, 26, {7, 0, 15, 5}};

void draw(sk::Console& console, const Element& e, int flag) {
    console.write_at(e.text, e.row, e.column, sk::colour(flag, e.colours));
}

// The prompt between pages and at the end: waits for any key, extended keys included.
void wait_at_prompt(sk::Console& console, int flag) {
    draw(console, kPrompt, flag);
    console.cursor_off();
    while (console.poll_key_text().empty()) {
    }
}

class Pages {
public:
    Pages(sk::Console& console, int flag)
        : console_(console), flag_(flag), header_(page_header(sk::right(console.today(), 4))) {}

    // One line at the next row, a new page first when the last one is full.
    void add(std::string_view text, int attribute) {
        if (count_ % kLinesPerPage == 0) {
            if (count_ > 0) {
                row_ = kFirstRecordRow;
                wait_at_prompt(console_, flag_);
            }
            console_.cursor_on();
            console_.clear_screen();
            for (const Element& e : header_) draw(console_, e, flag_);
        }
        console_.write_at(text, row_, 1, attribute);
        ++row_;
        ++count_;
    }

private:
    sk::Console& console_;
    int flag_;
    std::vector<Element> header_;
    long long count_ = 0;
    int row_ = kFirstRecordRow;
};

}  // namespace

void list_expenses(sk::Console& console, const std::string& expense_file, int colour_flag) {
    console.clear_screen();
    ledger::LedgerReader in(expense_file, kLineKeep);
    Pages pages(console, colour_flag);
    const int notice = sk::colour(colour_flag, kNotice);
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
