#include "catalogue/viewer.hpp"

#include "catalogue/colours.hpp"
#include "screenkit/colour.hpp"

namespace catalogue {

namespace {

constexpr int kFullBottom = 22;   // frame bottom row of a full page
constexpr int kFrameWidth = 78;   // for the box routine
constexpr int kCentreWidth = 77;  // for every centring
constexpr int kTextColumn = 7;
constexpr int kPanelWidth = 67;  // one blank, a 65-character line, one blank

constexpr int kFirstPageLines = 11;
constexpr int kFirstPanelRow = 8;  // page 1: panel on row 8, lines on rows 9 to 19
constexpr int kPageLines = 16;
constexpr int kPanelRow = 3;  // later pages: panel on row 3, lines on rows 4 to 19
constexpr int kPagePanelEndRow = 20;
constexpr int kBelowLastLine = 3;  // the last page's frame bottom: a blank panel row and a side row between
constexpr int kPromptRow = 24;

using namespace colours;

// The fixed texts (sk::Text: text, row, column, colour choice); the colours are those of
// colours.hpp.
constexpr sk::Text kAnyKey{" Press any key to continue ", kPromptRow, 26, kAnyKeyPrompt};
// The end of the catalogue: the prompts on row P, four rows under the panel's last row, the
// key echoed on row P at kEchoColumn.
constexpr sk::Text kRepeat{"  Press <r> (or R) for repeat  ", 0, 9, kRepeatPrompt};
constexpr sk::Text kQuit{"  Press <q> (or Q) to quit.  ", 0, 43, kQuitPrompt};
constexpr int kEchoColumn = 64;

const std::string kPanelBlank(kPanelWidth, ' ');

// The end of the catalogue: r or R shows it again, any other key leaves.
enum class Choice { repeat, quit };
constexpr sk::key::Choice<Choice> kEndKeys[] = {{'r', Choice::repeat}, {'R', Choice::repeat}};

void title_screen(sk::Console& console) {
    sk::box(console, kFullBottom, kFrameWidth);
    // The band starts where the title alone would be centred, one blank either side.
    const std::string band = " " + std::string(kTitle) + " ";
    sk::draw(console, {band, 3, sk::centre(kTitle, kCentreWidth), kTitleBand});
    sk::draw(console, {kCredit, 5, sk::centre(kCredit, kCentreWidth), kCreditLine});
}

// The key at the end as a character, the first of the two halves a PC gives an extended
// key: 0 for one, whose scan code (the second half) the catalogue never asks for.
int next_character(sk::Console& console) {
    const int code = sk::typed_key(console);
    return code > 0 ? code : 0;
}

}  // namespace

int page_count(int n) { return (n - kFirstPageLines) / kPageLines + 2; }

int last_page_bottom(int n) {
    const int on_last_page = n - kFirstPageLines - kPageLines * (page_count(n) - 2);
    return kPanelRow + on_last_page + kBelowLastLine;
}

int show_pages(sk::Console& console, std::span<const std::string> lines) {
    const int n = static_cast<int>(lines.size());
    const int pages = page_count(n);
    std::size_t next = 0;

    title_screen(console);
    for (int page = 1;; ++page) {
        if (page > 1) {
            sk::box(console, page == pages ? last_page_bottom(n) : kFullBottom, kFrameWidth);
        }
        int row = page == 1 ? kFirstPanelRow : kPanelRow;
        const int room = page == 1 ? kFirstPageLines : kPageLines;
        sk::draw(console, {kPanelBlank, row, kTextColumn, kPanel});
        for (int k = 0; k < room && next < lines.size(); ++k) {
            sk::draw(console, {" " + lines[next++] + " ", ++row, kTextColumn, kPanel});
        }
        if (next == lines.size()) return row;

        sk::draw(console, {kPanelBlank, kPagePanelEndRow, kTextColumn, kPanel});
        sk::draw(console, kAnyKey);
        console.cursor_off();
        sk::typed_key(console);
        console.cursor_on();
    }
}

int end_of_catalogue(sk::Console& console, int last_row) {
    sk::draw(console, {kPanelBlank, last_row + 1, kTextColumn, kPanel});
    const int prompt_row = last_row + 5;
    sk::draw(console, kRepeat, prompt_row);
    sk::draw(console, kQuit, prompt_row);
    console.cursor_off();
    const int ch = next_character(console);
    sk::draw(console, {std::string(1, static_cast<char>(ch)), prompt_row, kEchoColumn, kEcho});
    console.cursor_on();
    return ch;
}

void view(sk::Console& console, std::span<const std::string> lines) {
    console.set_monochrome(console.monochrome_display());
    for (;;) {
        const int last_row = show_pages(console, lines);
        const int ch = end_of_catalogue(console, last_row);
        if (sk::key::answer_to(ch, kEndKeys, Choice::quit) == Choice::quit) break;
    }
}

}  // namespace catalogue
