// Code page 437, the PC's character set: each byte's glyph as a Unicode code point, the
// way back for keyboard input, and a fallback for terminals that cannot show Unicode.
// The terminal backend (terminal.cpp) draws with it; the key decoder (keys.cpp) reads with it.
#pragma once

#include <cstdint>

namespace sk::cp437 {

// The glyph the PC shows for a byte: 1-31 and 127 as their pictures (smiley, hearts,
// arrows, house), 0 as a blank and 255 as a no-break space.
char32_t to_unicode(std::uint8_t byte);

// The CP437 byte of a character, 0 when it has none. A few look-alikes map too
// (Greek mu to the micro sign, Greek beta to sharp s, the ohm sign to omega).
std::uint8_t from_unicode(char32_t code_point);

// What to draw for a byte where only ASCII and the terminal's line-drawing set
// (curses ACS) are available. With acs set, ch is the ACS character (the VT100 letter
// that curses' acs_map is indexed by, e.g. 'q' for a horizontal line); otherwise ch
// is a printable ASCII character. With reverse set, the cell is drawn in reverse video
// (a blank in reverse is a block in the foreground colour).
struct Fallback {
    bool acs = false;
    char ch = ' ';
    bool reverse = false;
    bool operator==(const Fallback&) const = default;
};
Fallback fallback(std::uint8_t byte);

}  // namespace sk::cp437
