#include "dostext/utf8.hpp"

#include <array>

#include "dostext/cp437.hpp"

namespace dos {

namespace {

// Each byte's glyph in UTF-8, worked out once: every glyph lies in the Basic Multilingual
// Plane, so three bytes hold it.
struct Table {
    std::array<std::array<char, 3>, 256> bytes{};
    std::array<std::uint8_t, 256> length{};
};

const Table& table() {
    static const Table t = [] {
        Table made;
        for (int b = 0; b < 256; ++b) {
            const char32_t c = cp437::to_unicode(static_cast<std::uint8_t>(b));
            auto& out = made.bytes[static_cast<std::size_t>(b)];
            std::uint8_t n = 0;
            if (c < 0x80) {
                out[n++] = static_cast<char>(c);
            } else if (c < 0x800) {
                out[n++] = static_cast<char>(0xC0 | (c >> 6));
                out[n++] = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out[n++] = static_cast<char>(0xE0 | (c >> 12));
                out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out[n++] = static_cast<char>(0x80 | (c & 0x3F));
            }
            made.length[static_cast<std::size_t>(b)] = n;
        }
        return made;
    }();
    return t;
}

}  // namespace

std::string_view utf8_of(std::uint8_t byte) {
    const Table& t = table();
    return {t.bytes[byte].data(), t.length[byte]};
}

void append_utf8(std::string& out, std::string_view cp437) {
    for (char c : cp437) out += utf8_of(static_cast<std::uint8_t>(c));
}

std::string to_utf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    append_utf8(out, cp437);
    return out;
}

std::size_t code_points(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace dos
