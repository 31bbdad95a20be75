#include "manual/viewer.hpp"

#include <string>
#include <string_view>

#include "manual/colours.hpp"
#include "manual/guide.hpp"
#include "screenkit/colour.hpp"
#include "dostext/text.hpp"

namespace manual {

namespace {

constexpr int kFrameWidth = 77;      // box width, and the width of every centring
constexpr int kFullPageBottom = 22;  // frame bottom row of a full page
constexpr int kPanelColumn = 7;
// Page 1 holds the title, the heading frame and kFirstPageLines text lines under the
// panel row kFirstPanelRow; a later page the heading frame and kLaterPageLines lines under
// kLaterPanelRow. The last page's frame ends kBelowLastLine rows under its last line (a
// blank panel row and a side row between), every other page's on kFullPageBottom.
constexpr int kFirstPageLines = 9;
constexpr int kLaterPageLines = 12;
constexpr int kFirstPanelRow = 10;
constexpr int kLaterPanelRow = 7;
constexpr int kBelowLastLine = 3;

constexpr std::string_view kTitleText = "PURSLOG:  RECORD OF CASH EXPENSES";
constexpr std::string_view kCreditText = "Written by the purslog developers";
constexpr std::string_view kNoticeText = "Copyright (c) 2026 the purslog developers - MIT licence";
constexpr std::string_view kContinued = " - continued";

using namespace colours;

// The screens' fixed texts (sk::Text: text, row, column, colour choice); the colours are
// those of colours.hpp.
constexpr sk::Text kChoose{" Press number key for section desired ", 24, 7, kChoosePrompt};  // the key echoed over it
constexpr sk::Text kMenuQuit{" Press q (or Q) to quit. ", 24, 49, kMenuQuitPrompt};
constexpr sk::Text kAnyKey{" Press any key to continue ", 24, 26, kAnyKeyPrompt};
// The end of a section: rows P and P + 1, four rows below the last text line; the key is
// echoed at row P + 1, column kChoiceEchoColumn.
constexpr sk::Text kRepeat{" Press r (or R) for repeat ", 0, 8, kRepeatPrompt};
constexpr sk::Text kNext{" Press n (or N) for next section ", 0, 40, kNextPrompt};
constexpr sk::Text kMenu{" Press m (or M) for menu   ", 1, 8, kMenuPrompt};
constexpr sk::Text kQuit{" Press q (or Q) to quit          ", 1, 40, kQuitPrompt};
constexpr int kChoiceEchoColumn = 74;

// Pages a section of text_lines lines is counted as: one when they leave room on page 1,
// else (text_lines - kFirstPageLines) div kLaterPageLines + 2, so that a section filling
// its last page exactly counts one page more and ends under a full frame.
int page_count(int text_lines) {
    return text_lines < kFirstPageLines ? 1 : (text_lines - kFirstPageLines) / kLaterPageLines + 2;
}

// The frame bottom row of page `page` of a section of text_lines lines.
int frame_bottom(int page, int text_lines) {
    if (page < page_count(text_lines)) return kFullPageBottom;
    if (page == 1) return kFirstPanelRow + text_lines + kBelowLastLine;
    const int on_earlier_pages = kFirstPageLines + kLaterPageLines * (page - 2);
    return kLaterPanelRow + (text_lines - on_earlier_pages) + kBelowLastLine;
}

enum class After { menu, exit };

// The end-of-section choice: what each key leads to.
enum class Choice { repeat, next_section, menu, quit };
constexpr sk::key::Choice<Choice> kChoiceKeys[] = {
    {'R', Choice::repeat}, {'r', Choice::repeat}, {'N', Choice::next_section},    {'n', Choice::next_section},
    {'M', Choice::menu},   {'m', Choice::menu},   {sk::key::kEnter, Choice::menu}};

// Every extended key leads to the menu too; any other key ends the program.
Choice choice_of(int code) { return code < 0 ? Choice::menu : sk::key::answer_to(code, kChoiceKeys, Choice::quit); }

class Viewer {
public:
    explicit Viewer(sk::Console& console) : console_(console) {}

    void run();

private:
    void write(const sk::Text& t, int row_offset = 0) { sk::draw(console_, t, row_offset); }
    void write_centred(std::string_view text, int row, sk::Colours c) {
        write({text, row, sk::centre(text, kFrameWidth), c});
    }

    int menu();
    After browse(int section);
    int page_section(int section);
    void heading_frame(const std::string& heading, int top_row);
    void echo(int code, int row, int column) {
        write({std::string(1, static_cast<char>(code & 0xFF)), row, column, kEcho});
    }

    sk::Console& console_;
};

// Draws the menu and returns the key that was pressed at it.
int Viewer::menu() {
    sk::box(console_, kFullPageBottom, kFrameWidth);
    const std::string band = "  " + std::string(kTitleText) + "  ";
    write({band, 3, sk::centre(kTitleText, kFrameWidth), kTitle});
    write_centred(kCreditText, 5, kCredit);
    write_centred(kNoticeText, 6, kNotice);
    const auto lines = guide_lines();
    for (int i = 0; i < kMenuLineCount; ++i) {
        write_centred("  " + std::string(lines[i]) + "  ", 9 + i, kPanel);
    }
    write(kChoose);
    write(kMenuQuit);
    console_.cursor_off();

    const int code = sk::typed_key(console_);
    console_.cursor_on();
    echo(code, kChoose.row, kChoose.column);
    return code;
}

void Viewer::heading_frame(const std::string& heading, int top_row) {
    const std::string rule(heading.size() + 4, static_cast<char>(196));
    const std::string top = "\xDA" + rule + "\xBF";
    const int column = sk::centre(top, kFrameWidth);
    write({top, top_row, column, kHeadingFrame});
    write({"\xB3  " + heading + "  \xB3", top_row + 1, column, kHeadingFrame});
    write({"\xC0" + rule + "\xD9", top_row + 2, column, kHeadingFrame});
}

// Pages the section from its first page to its last and shows the end-of-section
// prompts. Returns the prompt row P.
int Viewer::page_section(int section) {
    const Section s = section_table()[static_cast<std::size_t>(section - 1)];
    const auto lines = guide_lines();
    const int text_lines = s.line_count - 1;  // the first line is the heading
    std::string heading = dos::trim_right(dos::trim_left(lines[static_cast<std::size_t>(s.first_line - 1)]));
    const std::string blank_panel(kTextWidth + 2, ' ');

    int shown = 0;
    for (int page = 1;; ++page) {
        sk::box(console_, frame_bottom(page, text_lines), kFrameWidth);
        int row;
        if (page == 1) {
            write_centred("  " + std::string(kTitleText) + "  ", 3, kTitle);
            heading_frame(heading, 6);
            row = kFirstPanelRow;
        } else {
            if (page == 2) heading += kContinued;
            heading_frame(heading, 3);
            row = kLaterPanelRow;
        }
        write({blank_panel, row, kPanelColumn, kPanel});

        const int capacity = page == 1 ? kFirstPageLines : kLaterPageLines;
        for (int n = 0; n < capacity; ++n) {
            ++row;
            std::string text(lines[static_cast<std::size_t>(s.first_line) + static_cast<std::size_t>(shown)]);
            if (text.size() < static_cast<std::size_t>(kTextWidth)) text.resize(kTextWidth, ' ');
            write({" " + text + " ", row, kPanelColumn, kPanel});
            if (++shown == text_lines) {
                write({blank_panel, row + 1, kPanelColumn, kPanel});
                const int p = row + 5;
                write(kRepeat, p);
                write(kNext, p);
                write(kMenu, p);
                write(kQuit, p);
                console_.cursor_off();
                return p;
            }
        }

        write({blank_panel, row + 1, kPanelColumn, kPanel});
        write(kAnyKey);
        console_.cursor_off();
        sk::typed_key(console_);
        console_.cursor_on();
    }
}

// Shows the section, then acts on the end-of-section choice until it leads back to the
// menu or out of the program.
After Viewer::browse(int section) {
    for (;;) {
        const int p = page_section(section);
        const int code = sk::typed_key(console_);
        console_.cursor_on();
        echo(code, p + 1, kChoiceEchoColumn);
        const Choice choice = choice_of(code);
        const bool goes_on = choice == Choice::repeat || (choice == Choice::next_section && section < kSectionCount);
        if (!goes_on) console_.cursor_off();

        switch (choice) {
            case Choice::repeat: break;
            case Choice::next_section:
                if (++section > kSectionCount) return After::menu;
                break;
            case Choice::menu: return After::menu;
            case Choice::quit: return After::exit;
        }
    }
}

void Viewer::run() {
    for (;;) {
        const int code = menu();
        if (code < '0' || code > '9') break;
        if (browse(code - '0' + 1) == After::exit) break;
    }
}

}  // namespace

void run(sk::Console& console) {
    console.set_monochrome(console.monochrome_display());
    Viewer(console).run();
}

}  // namespace manual
