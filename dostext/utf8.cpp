/*
 * Converts between code page 437 bytes and UTF-8. Outward, utf8_of looks a byte up in a table
 * filled from cp437::to_unicode on first use, and append_utf8 and to_utf8 join the results.
 * Inward, to_cp437 walks the text with next_code_point, which validates each sequence, and stops
 * at the first character it cannot turn into a byte.
 */
#include "dostext/utf8.hpp"

#include <array>
#include <optional>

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
    // Built once, even if threads race to the first call, and constant afterwards, so the views
    // utf8_of returns stay valid while the program runs.
    static const Table t = [] {
        Table made;
        for (int b = 0; b < 256; ++b) {
            const char32_t c = cp437::to_unicode(static_cast<std::uint8_t>(b));
            auto& out = made.bytes[static_cast<std::size_t>(b)];
            std::uint8_t n = 0;
            if (c < 0x80) {
                out[n++] = static_cast<char>(c);
            } else if (c < 0x800) {
                // U+00E9 gives 0xC3 0xA9: the top bits 3 go into the lead byte, the low six, 0x29,
                // into the second.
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

std::optional<char32_t> next_code_point(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    std::size_t n = 0;
    char32_t cp = 0;
    if (b < 0x80) {
        ++i;
        return b;
    }
    // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 only values past
    // U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 1;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 2;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 3;
        cp = b & 0x07;
    } else {
        return std::nullopt;
    }
    for (std::size_t k = 1; k <= n; ++k) {
        // The bound is tested before the byte is read, so a sequence cut short at the end of s is
        // refused.
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past the Unicode range: 0xE0 0x80 0xAF would decode to
    // 0x2F, a slash.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    i += n + 1;
    return cp;
}

bool to_cp437(std::string_view utf8, std::string& out, std::size_t& at) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        // Recorded before i advances, so on failure it is the offset of the refused character; out
        // then keeps those converted before it.
        at = i;
        const auto cp = next_code_point(utf8, i);
        if (!cp) return false;
        const std::uint8_t b = *cp < 0x80 ? static_cast<std::uint8_t>(*cp) : cp437::from_unicode(*cp);
        // Zero means no byte only for a character above ASCII; a NUL in the text passes through as
        // itself.
        if (*cp >= 0x80 && b == 0) return false;
        out += static_cast<char>(b);
    }
    return true;
}

// Counts the bytes that are not of the form 10xxxxxx, without validating the text.
std::size_t code_points(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace dos
