// Code page 437, the PC's character set, in which every stored text is: each byte's glyph
// as a Unicode code point, and the way back for keyboard input. The terminal draws with it,
// the key decoder reads with it, the export writes UTF-8 with it (utf8.hpp).
#pragma once

#include <cstdint>

namespace dos::cp437 {

// The glyph the PC shows for a byte: 1-31 and 127 as their pictures (smiley, hearts,
// arrows, house), 0 as a blank and 255 as a no-break space.
char32_t to_unicode(std::uint8_t byte);

// The CP437 byte of a character, 0 when it has none. A few look-alikes map too
// (Greek mu to the micro sign, Greek beta to sharp s, the ohm sign to omega).
std::uint8_t from_unicode(char32_t code_point);

}  // namespace dos::cp437
