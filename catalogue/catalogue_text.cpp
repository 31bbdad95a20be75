/*
 * Holds the catalogue's whole text in the program and hands it out as lines with one byte for each
 * screen column. The literals are raw data: on the first call of catalogue_lines each one passes
 * through to_cp437, which shrinks the three-byte underline characters to single bytes, and then
 * through with_version, which fills in the suite's version. The finished strings stay in one
 * static vector that later calls share. Nothing else here keeps state and no file is read, but the
 * build must define PURS_VERSION or compilation stops.
 */
#include "catalogue/catalogue_text.hpp"

#include <array>
#include <string_view>

#ifndef PURS_VERSION
#error "PURS_VERSION is set by the build (the project's version)"
#endif

namespace catalogue {

namespace {

// One literal per line, each padded to its 65 characters. The underlines are written with
// U+2500 so that they read as lines here; they become CP437 character 196 on loading. A
// version line says "@" where the suite's version goes, which the build gives.
// clang-format off
constexpr std::array<std::string_view, kLineCount> kSource = {
    "   The purslog developers are the small team that writes and     ",
    "looks after the purslog suite: three full-screen text programs   ",
    "for Linux terminals and a command-line exporter, kept in one     ",
    "source tree and offered together under the MIT licence.          ",
    "                                                                 ",
    "   The suite exists to keep a record of cash spending with as few",
    "keystrokes as possible. Each transaction is answered in a form of",
    "five questions and stored as one fixed-column line of plain text,",
    "so the ledger stays readable and can be corrected with any text  ",
    "editor and carried into an accounting program.                   ",
    "                                                                 ",
    "   The full-screen programs draw an 80 by 25 text screen in the  ",
    "manner of the PC, in colour or in monochrome, and are driven by  ",
    "single keys; none of them needs a mouse, a printer or a network. ",
    "Every program gives the terminal back as it found it, its screen ",
    "and modes restored, also when it is stopped with Ctrl-C. They are",
    "written in C++20 and built with CMake. Their screens are         ",
    "tested row by row against an in-memory screen, and each program  ",
    "is also run end to end in a real terminal under tmux.            ",
    "                                                                 ",
    "   The three screen programs share one screen kit. It keeps a    ",
    "grid of 80 by 25 text cells, each a character of code page 437   ",
    "and its colours, and shows that grid on the terminal through     ",
    "ncursesw, so the same program code runs on a real terminal and   ",
    "inside the tests.                                                ",
    "                                                                 ",
    "   This catalogue lists the programs of the suite with their     ",
    "versions, what each one does, what it needs and the terms on     ",
    "which it is offered. Press any key at the foot of a page to read ",
    "on; at the end you may read the catalogue again or leave.        ",
    "                                                                 ",
    "                     RECORDING CASH EXPENSES                     ",
    "                     ───────────────────────                     ",
    "                                                                 ",
    "   1.   purslog, the expense recorder                            ",
    "                                                                 ",
    "        Version @                                                ",
    "                                                                 ",
    "        What it does                                             ",
    "        ────────────                                             ",
    "purslog asks five questions about each cash transaction: the     ",
    "date, the amount, the person paid, the item and the category. An ",
    "empty date means today, a minus sign and a number count back that",
    "many days, and a month and a day such as 3/5 give a date of this ",
    "year. The amount is completed to two decimals and shown with a   ",
    "dollar sign and thousands separators.                            ",
    "                                                                 ",
    "The answers for person, item and category may be one-letter codes",
    "that purslog expands from the abbreviations file purslog.brf; a  ",
    "new code is defined by typing the letter, a slash and its text.  ",
    "The finished transaction is shown as one line, and on your yes it",
    "is appended to the expense file purslog.dat and written to disk  ",
    "before the next question.                                        ",
    "                                                                 ",
    "Started with a word such as list, purslog pages through the      ",
    "expense file instead; started with NEW, it cuts the file back to ",
    "its header for a new year. The option m selects the monochrome   ",
    "palette, and a dash followed by a path puts both files in another",
    "directory.                                                       ",
    "                                                                 ",
    "        Its keys                                                 ",
    "        ────────                                                 ",
    "Each answer is ended with Enter, and Backspace takes back the    ",
    "last character; Escape while typing starts the form again at the ",
    "first question. When the transaction is shown, y or the space bar",
    "accepts it and n or Enter does not. After an accepted transaction",
    "y or space asks for the next one; after a refused one r or space ",
    "lets you redo the answers. Any other key leaves purslog.         ",
    "                                                                 ",
    "        Its files                                                ",
    "        ─────────                                                ",
    "The expense file purslog.dat is plain DOS text: six header lines,",
    "then one line of 80 characters for each transaction, with the    ",
    "date, the amount, the person paid, the item and the category in  ",
    "fixed columns. The abbreviations file purslog.brf holds one code ",
    "a line: the field letter, the code and its text. Both may be read",
    "and mended with any text editor.                                 ",
    "                                                                 ",
    "        What it needs                                            ",
    "        ─────────────                                            ",
    "A Linux terminal of at least 80 columns by 24 rows, such as xterm",
    "or a tmux window, and the ncursesw library. Colour is used where ",
    "the terminal has it; a terminal without colour, or NO_COLOR set  ",
    "in the environment, gives a monochrome screen. It reads and      ",
    "writes purslog.dat and purslog.brf in the current directory or in",
    "the one given.                                                   ",
    "                                                                 ",
    "        Terms                                                    ",
    "        ─────                                                    ",
    "Free of charge under the MIT licence: it may be used, copied,    ",
    "changed, merged, published and passed on, so long as the         ",
    "copyright and permission notice go with it. It comes with no     ",
    "warranty of any kind.                                            ",
    "                                                                 ",
    "                                                                 ",
    "                                                                 ",
    "                                                                 ",
    "   2.   pursexport, the ledger exporter                          ",
    "                                                                 ",
    "        Version @                                                ",
    "                                                                 ",
    "        What it does                                             ",
    "        ────────────                                             ",
    "pursexport is a command-line program that reads the expense file ",
    "purslog.dat written by the recorder and turns its transactions   ",
    "into other formats: a CSV file for a spreadsheet, a journal for  ",
    "the accounting programs hledger and ledger, or beancount.        ",
    "                                                                 ",
    "Like pursreport and pursadd, it has no full screen of its own:   ",
    "it is meant to be run from the shell or from a script.           ",
    "                                                                 ",
    "        What it needs                                            ",
    "        ─────────────                                            ",
    "A Linux system and a shell to start it from, like any other      ",
    "command-line program.                                            ",
    "                                                                 ",
    "        Terms                                                    ",
    "        ─────                                                    ",
    "Free of charge under the MIT licence: it may be used, copied,    ",
    "changed, merged, published and passed on, so long as the         ",
    "copyright and permission notice go with it. It comes with no     ",
    "warranty of any kind.                                            ",
    "                                                                 ",
    "                                                                 ",
    "                                                                 ",
    "                      READING ON THE SCREEN                      ",
    "                      ─────────────────────                      ",
    "                                                                 ",
    "   3.   purshelp, the guide viewer                               ",
    "                                                                 ",
    "        Version @                                                ",
    "                                                                 ",
    "        What it does                                             ",
    "        ────────────                                             ",
    "purshelp shows the user guide of purslog, built into the program,",
    "as a menu of ten sections. A digit key opens a section, which is ",
    "paged inside a frame; at its end you may read the section again, ",
    "go on to the next one, go back to the menu or quit. It reads and ",
    "writes no files.                                                 ",
    "                                                                 ",
    "The ten sections lead from the introduction and the five         ",
    "questions through the display, correcting a mistake, short cuts, ",
    "the colour monitor, where the files are kept, listing expenses   ",
    "and the new year to the terms of the suite.                      ",
    "                                                                 ",
    "        Its keys                                                 ",
    "        ────────                                                 ",
    "A digit from 0 to 9 opens a section, and any other key at the    ",
    "menu leaves. At the end of a section r repeats it, n goes on to  ",
    "the next, m or Enter goes back to the menu, and q or Escape      ",
    "quits.                                                           ",
    "                                                                 ",
    "        What it needs                                            ",
    "        ─────────────                                            ",
    "A Linux terminal of at least 80 columns by 24 rows, such as xterm",
    "or a tmux window, and the ncursesw library. Colour is used where ",
    "the terminal has it; a terminal without colour, or NO_COLOR set  ",
    "in the environment, gives a monochrome screen.                   ",
    "                                                                 ",
    "        Terms                                                    ",
    "        ─────                                                    ",
    "Free of charge under the MIT licence: it may be used, copied,    ",
    "changed, merged, published and passed on, so long as the         ",
    "copyright and permission notice go with it. It comes with no     ",
    "warranty of any kind.                                            ",
    "                                                                 ",
    "                                                                 ",
    "                                                                 ",
    "                                                                 ",
    "   4.   vellorix, the catalogue viewer                           ",
    "                                                                 ",
    "        Version @                                                ",
    "                                                                 ",
    "        What it does                                             ",
    "        ────────────                                             ",
    "vellorix pages this catalogue, built into the program: a title   ",
    "screen with the first page, then a further page for each key     ",
    "press, and at the end a choice to read the catalogue again from  ",
    "its start or to leave. It takes no arguments and reads and writes",
    "no files.                                                        ",
    "                                                                 ",
    "The title screen holds the first eleven lines and every later    ",
    "page sixteen more, so these 203 lines fill thirteen pages        ",
    "exactly.                                                         ",
    "                                                                 ",
    "        Its keys                                                 ",
    "        ────────                                                 ",
    "Any key turns the page. At the end r or R shows the catalogue    ",
    "again from the title screen, and any other key leaves.           ",
    "                                                                 ",
    "        What it needs                                            ",
    "        ─────────────                                            ",
    "A Linux terminal of at least 80 columns by 24 rows, such as xterm",
    "or a tmux window, and the ncursesw library. Colour is used where ",
    "the terminal has it; a terminal without colour, or NO_COLOR set  ",
    "in the environment, gives a monochrome screen.                   ",
    "                                                                 ",
    "        Terms                                                    ",
    "        ─────                                                    ",
    "Free of charge under the MIT licence: it may be used, copied,    ",
    "changed, merged, published and passed on, so long as the         ",
    "copyright and permission notice go with it. It comes with no     ",
    "warranty of any kind.                                            ",
};
// clang-format on

constexpr std::string_view kUtf8Line = "\xE2\x94\x80";  // U+2500
// The cast keeps the bit pattern 0xC4, but where char is signed the value is -60, not 196. Compare
// it with another char, or go through unsigned char before using it as a number or a table index.
constexpr char kCp437Line = static_cast<char>(196);

// Shrinks each U+2500 to one byte and copies every other byte unchanged, so that afterwards the
// length of a line in bytes is its width in columns. The underline below "What it does", for
// example, is 8 blanks, 12 line characters and 45 blanks: 8 + 36 + 45 = 89 bytes come in and 8 +
// 12 + 45 = 65 go out. A line without underlines keeps its length, and an empty text gives an
// empty string.
std::string to_cp437(std::string_view text) {
    std::string out;
    // The header has no step, because the body moves i by three bytes or by one, depending on what
    // it finds. Both branches must advance it, or the loop would not end.
    for (std::size_t i = 0; i < text.size();) {
        // Since i is below the size here, substr cannot throw. Within the last two bytes of the
        // text it gives a piece shorter than three bytes, which compares unequal, so a sequence
        // cut off at the end is copied as it is and nothing past the end is read.
        if (text.substr(i, kUtf8Line.size()) == kUtf8Line) {
            out += kCp437Line;
            // Steps over the whole sequence. With a step of one, its second and third bytes would
            // be copied after the line character as two stray characters, and the line would be 67
            // columns wide after a single replacement.
            i += kUtf8Line.size();
        } else {
            // ASCII letters, digits and punctuation have the same codes in UTF-8 and in code page
            // 437, so copying them is enough. Any other character outside ASCII would pass through
            // here byte by byte and take two to four columns with wrong glyphs; text that needs
            // one, such as an accented letter, needs its own replacement in this function first.
            out += text[i++];
        }
    }
    return out;
}

// A version line with the suite's version, at the line's width.
std::string with_version(std::string line) {
    // Looks for the word together with the sign, so that an "@" elsewhere in the text, as in a
    // mail address, would stay. The match is exact in case and spacing: "version @" or two blanks
    // before the sign would not be found, and the sign would then appear on the screen. Only the
    // first match in a line is replaced.
    const std::size_t at = line.find("Version @");
    // Lines without a version leave here with the length they came with. Their width is not
    // checked or corrected, so a literal that is not padded to 65 columns in kSource reaches the
    // caller just as short or as long as it was written.
    if (at == std::string::npos) return line;
    // "Version " has eight characters, so at + 8 is the position of the sign, and only that one
    // character is replaced. In the catalogue's version lines the match begins at column 8,
    // counted from 0, and the version therefore at column 16.
    line.replace(at + 8, 1, PURS_VERSION);
    line.resize(static_cast<std::size_t>(kLineWidth), ' ');
    return line;
}

}  // namespace

// The vector has kLineCount entries, because the array's type fixes the number: one literal too
// many in kSource does not compile, but one too few leaves an empty view at the end, which comes
// out here as an empty string, not as a padded blank line. The catalogue also states its own
// length, 203 lines on thirteen pages (11 + 12 x 16 = 203), so adding or removing a line means
// changing that passage as well as kLineCount.
const std::vector<std::string>& catalogue_lines() {
    // The lambda runs at the first call only, and the language makes other threads that call
    // meanwhile wait until it is done. If it throws, for want of memory, the vector counts as not
    // built and the next call tries again. Callers get a reference to this one object, which lives
    // until the program's static objects are destroyed, so they need no copy of it.
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> v;
        // The final size is known, so the strings are never moved to a larger block while the
        // vector fills.
        v.reserve(kSource.size());
        // The characters are converted first because with_version measures its 65 columns in
        // bytes, which is right only for a string that has one byte per column. Both functions
        // work on strings of their own, so kSource stays as written.
        for (std::string_view line : kSource) v.push_back(with_version(to_cp437(line)));
        return v;
    }();
    return lines;
}

}  // namespace catalogue
