// Code page 437 text as UTF-8, the one way the suite writes it: the screen read back as
// text (tests, golden screens) and every exported text. Each byte becomes its glyph
// (cp437.hpp), a blank for 0 and a no-break space for 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// The UTF-8 of a byte's glyph: one to three bytes.
std::string_view utf8_of(std::uint8_t byte);
// The UTF-8 of each byte's glyph, appended.
void append_utf8(std::string& out, std::string_view cp437);
std::string to_utf8(std::string_view cp437);
// The number of characters (code points) of a UTF-8 text: the columns it takes.
std::size_t code_points(std::string_view utf8);

}  // namespace dos
