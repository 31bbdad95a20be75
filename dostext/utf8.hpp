// Code page 437 text as UTF-8, the one way the suite writes it: the screen read back as
// text (tests, golden screens) and every exported text. Each byte becomes its glyph
// (cp437.hpp), a blank for 0 and a no-break space for 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

// The UTF-8 of a byte's glyph: one to three bytes.
std::string_view utf8_of(std::uint8_t byte);
// The UTF-8 of each byte's glyph, appended.
void append_utf8(std::string& out, std::string_view cp437);
std::string to_utf8(std::string_view cp437);
// The code point of the UTF-8 sequence at s[i] (i < s.size()), advancing i past it; none,
// i as it was, when no well-formed sequence starts there.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& i);
// UTF-8 text turned into code page 437: ASCII as it is, every other character as its byte
// (cp437.hpp). False at the first byte that starts no well-formed character, or at the first
// character the code page lacks; at is then its offset in utf8.
bool to_cp437(std::string_view utf8, std::string& out, std::size_t& at);
// The number of characters (code points) of a UTF-8 text: the columns it takes.
std::size_t code_points(std::string_view utf8);

}  // namespace dos
