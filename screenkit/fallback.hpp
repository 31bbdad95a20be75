// How a code page 437 byte is drawn on a terminal that cannot show Unicode: printable ASCII
// or the terminal's line-drawing set. The terminal backend (terminal.cpp) draws with it.
#pragma once

#include <cstdint>

namespace sk::cp437 {

// What to draw for a byte where only ASCII and the terminal's line-drawing set
// (ACS) are available. With acs set, ch is the ACS character (the VT100 letter that
// terminfo's acsc maps, e.g. 'q' for a horizontal line); otherwise ch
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
