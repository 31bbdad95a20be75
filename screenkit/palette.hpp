// How a PC text attribute looks on a terminal: which colour pair and video attributes show
// it, for terminals with 256, 16, 8 or no colours. Pure: the terminal backend
// (terminal.cpp) asks it and draws the answer.
#pragma once

#include <cstdint>
#include <vector>

namespace sk {

enum class ColourMode {
    kMono,  // no colour: attributes shown as a monochrome display adapter shows them
    k8,     // 8 colours; the intensity bit as bold
    k16,    // 16 colours; bright foregrounds as colours 8-15
    k256,   // 256 colours: the terminal's 16 colours, but brown as its nearest xterm colour
};

// The mode for a terminal with this many colours and colour pairs; no_color is the
// environment's NO_COLOR (nullptr when unset), which asks for no colour when non-empty.
ColourMode choose_colour_mode(int colours, int pairs, const char* no_color);

// One colour pair: number, foreground, background (the terminal's colour numbers, as
// curses and terminfo's setaf and setab count them).
struct ColourPair {
    short pair, fg, bg;
    bool operator==(const ColourPair&) const = default;
};

// The pairs a mode needs. Pair 0 is white on black, as curses has it, and is not in the
// list; it serves light grey on black in the 8 and 16 colour modes.
std::vector<ColourPair> colour_pairs(ColourMode mode);

struct CellStyle {
    short pair = 0;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
    bool invisible = false;  // draw a blank instead of the character
    bool operator==(const CellStyle&) const = default;
};

// How to show a cell with this attribute (bits 0-3 foreground, 4-6 background, 7 blink).
CellStyle cell_style(std::uint8_t attribute, ColourMode mode);

// The curses colour (0-7) of a PC colour (0-7) and back: PC counts blue as 1 and red as 4,
// curses the other way round.
constexpr int curses_colour(int pc) {
    constexpr int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kSwap[pc & 7];
}

// The xterm 256-colour index nearest to a VGA colour (0-15), from the fixed colour cube
// and grey ramp (16-255).
int xterm_colour(int pc);

// The colour a PC colour (0-15) is drawn in on a 256-colour terminal. The terminal's own
// 16 colours (whose codes are a third as long as the cube's, which keeps each typed key
// under 40 bytes) for all but brown, which terminals show as dark yellow: there the
// cube's AA5500-like 130.
int colour_256(int pc);

}  // namespace sk
