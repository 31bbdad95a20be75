#include "catalogue/viewer.hpp"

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

// Colours (mono fg, mono bg / colour fg, colour bg) and fixed texts, one table per screen.
struct TitleScreen {
    sk::Colours title{15, 0, 14, 4};  // row 3, centred
    sk::Colours credit{7, 0, 10, 0};  // row 5, centred
};
struct Page {
    sk::Colours panel{0, 7, 15, 3};
    sk::Text any_key{" Press any key to continue ", kPromptRow, 26, {7, 0, 15, 5}};
};
// The end of the catalogue: the prompts on row P, four rows under the panel's last row.
struct End {
    sk::Colours panel{0, 7, 15, 3};
    sk::Text repeat{"  Press <r> (or R) for repeat  ", 0, 9, {7, 0, 14, 0}};
    sk::Text quit{"  Press <q> (or Q) to quit.  ", 0, 43, {15, 0, 12, 0}};
    sk::Colours echo{7, 0, 14, 0};  // the key, on row P
    int echo_column = 64;
};
constexpr TitleScreen kTitleScreen;
constexpr Page kPage;
constexpr End kEnd;

const std::string kPanelBlank(kPanelWidth, ' ');

// The end of the catalogue: r or R shows it again, any other key leaves.
enum class Choice { repeat, quit };
constexpr sk::key::Choice<Choice> kEndKeys[] = {{'r', Choice::repeat}, {'R', Choice::repeat}};

void title_screen(sk::Console& console, int flag) {
    sk::box(console, flag, kFullBottom, kFrameWidth);
    // The band starts where the title alone would be centred, one blank either side.
    const std::string band = " " + std::string(kTitle) + " ";
    console.write_at(band, 3, sk::centre(kTitle, kCentreWidth), sk::colour(flag, kTitleScreen.title));
    console.write_at(kCredit, 5, sk::centre(kCredit, kCentreWidth), sk::colour(flag, kTitleScreen.credit));
}

void wait_for_any_key(sk::Console& console) {
    while (console.poll_key_text().empty()) {
    }
}

}  // namespace

int page_count(int n) { return (n - kFirstPageLines) / kPageLines + 2; }

int last_page_bottom(int n) {
    const int on_last_page = n - kFirstPageLines - kPageLines * (page_count(n) - 2);
    return kPanelRow + on_last_page + kBelowLastLine;
}

int show_pages(sk::Console& console, int flag, std::span<const std::string> lines) {
    const int n = static_cast<int>(lines.size());
    const int pages = page_count(n);
    const int panel = sk::colour(flag, kPage.panel);
    std::size_t next = 0;

    title_screen(console, flag);
    for (int page = 1;; ++page) {
        if (page > 1) {
            sk::box(console, flag, page == pages ? last_page_bottom(n) : kFullBottom, kFrameWidth);
        }
        int row = page == 1 ? kFirstPanelRow : kPanelRow;
        const int room = page == 1 ? kFirstPageLines : kPageLines;
        console.write_at(kPanelBlank, row, kTextColumn, panel);
        for (int k = 0; k < room && next < lines.size(); ++k) {
            console.write_at(" " + lines[next++] + " ", ++row, kTextColumn, panel);
        }
        if (next == lines.size()) return row;

        console.write_at(kPanelBlank, kPagePanelEndRow, kTextColumn, panel);
        sk::draw(console, flag, kPage.any_key);
        console.cursor_off();
        wait_for_any_key(console);
        console.cursor_on();
    }
}

int end_of_catalogue(sk::Console& console, int flag, int last_row) {
    console.write_at(kPanelBlank, last_row + 1, kTextColumn, sk::colour(flag, kEnd.panel));
    const int prompt_row = last_row + 5;
    sk::draw(console, flag, kEnd.repeat, prompt_row);
    sk::draw(console, flag, kEnd.quit, prompt_row);
    console.cursor_off();
    const int ch = console.wait_key_raw();
    console.write_at(std::string(1, static_cast<char>(ch)), prompt_row, kEnd.echo_column, sk::colour(flag, kEnd.echo));
    console.cursor_on();
    return ch;
}

void view(sk::Console& console, std::span<const std::string> lines) {
    const int flag = console.adapter_test();
    for (;;) {
        const int last_row = show_pages(console, flag, lines);
        const int ch = end_of_catalogue(console, flag, last_row);
        if (sk::key::answer_to(ch, kEndKeys, Choice::quit) == Choice::quit) break;
    }
    console.clear_screen();
    console.cursor_on();
}

}  // namespace catalogue
