#include "recorder/expense_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <vector>

#include "screenkit/colour.hpp"
#include "screenkit/text.hpp"

namespace recorder {

namespace {

constexpr int kHeaderLines = 6;
constexpr int kLinesPerPage = 20;
constexpr int kFirstRecordRow = 4;
// What one line can show from row 1 on; the rest of a longer line is read past unheld.
constexpr std::size_t kLineKeep = static_cast<std::size_t>(sk::kRows) * sk::kCols;

// A line as the expense file is read: it ends at CR (an LF right after it belongs to the
// line end) and, for files saved by a Linux editor, at a lone LF too; byte 26 ends the
// data. At most keep bytes are held.
std::string read_line(sk::DosReader& in, std::size_t keep) {
    std::string line;
    for (;;) {
        int c = in.get();
        if (c < 0 || c == '\n') return line;
        if (c == '\r') {
            if (in.peek() == '\n') in.get();
            return line;
        }
        if (line.size() < keep) line += static_cast<char>(c);
    }
}

// Text written at a place in a colour choice (mono fg, mono bg / colour fg, colour bg).
struct Element {
    std::string text;
    int row, column;
    sk::Colours colours;
};

const std::string kRule = "\xC4";  // CP437 horizontal line

std::string rule(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += kRule;
    return s;
}

// The listing's screen: page header, record lines and the prompt.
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

}  // namespace

// The record is written, synced and closed in one go, so that an accepted record is on
// disk before the next dialog; the file is not kept open from one append to the next.
std::string new_ledger_header(const std::string& today) {
    auto pad = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    };
    const std::string rule = "\xC4\xC4\xC4\xC4\xC4 \xC4\xC4\xC4";
    return "Cash expenses in " + sk::right(today, 4) + "\r\n" +
           "Kept by purslog: one line for each transaction, in the columns below.\r\n" +
           "\r\n" +
           pad("Month Day        Amount", 26) + pad("Person Paid", 27) + pad("Item", 15) + "Category\r\n" +
           pad(rule, 17) + pad("\xC4\xC4\xC4\xC4\xC4\xC4", 9) + pad(std::string(11, '\xC4'), 27) + pad("\xC4\xC4\xC4\xC4", 15) +
           std::string(8, '\xC4') + "\r\n" +
           "\r\n";
}

sk::IoResult append_record(const std::string& expense_file, const RecordFields& f, const std::string& today) {
    std::string line;
    for (const std::string* field : {&f.month, &f.day, &f.amount, &f.person, &f.item, &f.category}) {
        line += sk::file_safe(*field);
    }
    line += "\r\n";
    return sk::append_dos(expense_file, line, new_ledger_header(today));
}

void list_expenses(sk::Console& console, const std::string& expense_file, int colour_flag) {
    console.clear_screen();
    sk::DosReader in(expense_file);
    for (int i = 0; i < kHeaderLines; ++i) read_line(in, 0);

    const std::vector<Element> header = page_header(sk::right(console.today(), 4));
    const int record_attribute = sk::colour(colour_flag, kRecordLine);
    long long count = 0;
    int row = kFirstRecordRow;
    while (!in.eof()) {
        if (count % kLinesPerPage == 0) {
            if (count > 0) {
                row = kFirstRecordRow;
                wait_at_prompt(console, colour_flag);
            }
            console.cursor_on();
            console.clear_screen();
            for (const Element& e : header) draw(console, e, colour_flag);
        }
        console.write_at(read_line(in, kLineKeep), row, 1, record_attribute);
        ++row;
        ++count;
    }
    wait_at_prompt(console, colour_flag);
    console.cursor_on();
}

sk::IoResult new_year_rewrite(const std::string& expense_file, const std::string& today) {
    // Only a file that is not there starts afresh, with the header of a new ledger: one
    // that exists but cannot be read is left alone rather than replaced.
    struct stat st {};
    bool missing = false;
    if (::stat(expense_file.c_str(), &st) != 0) {
        if (errno != ENOENT) return {errno};
        missing = true;
    }
    if (missing) return sk::replace_file(expense_file, new_ledger_header(today));
    // A ledger the user may not write to is not replaced either.
    if (::access(expense_file.c_str(), W_OK) != 0) return {errno};
    std::string lines[kHeaderLines];
    {
        sk::DosReader in(expense_file);
        if (!in.is_open()) return {errno != 0 ? errno : EIO};
        for (std::string& line : lines) line = read_line(in, std::string::npos);
    }

    const std::string year = sk::right(today, 4);
    std::string& first = lines[0];
    for (std::size_t i = 0; i < year.size() && 17 + i < first.size(); ++i) first[17 + i] = year[i];

    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return sk::replace_file(expense_file, bytes);
}

}  // namespace recorder
