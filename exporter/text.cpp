#include "exporter/text.hpp"

#include <algorithm>
#include <cstdio>

#include "screenkit/cp437.hpp"

namespace exporter {

namespace {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char* put_two_digits(char* p, int n) {
    *p++ = static_cast<char>('0' + n / 10);
    *p++ = static_cast<char>('0' + n % 10);
    return p;
}

}  // namespace

const Glyphs& glyphs() {
    static const Glyphs table = [] {
        Glyphs t{};
        for (int b = 0; b < 256; ++b) {
            std::string utf8;
            append_utf8(utf8, sk::cp437::to_unicode(static_cast<std::uint8_t>(b)));
            std::copy(utf8.begin(), utf8.end(), t.bytes[b]);
            t.length[b] = static_cast<std::uint8_t>(utf8.size());
            t.own[b] = utf8.size() == 1 && utf8[0] == static_cast<char>(b);
        }
        return t;
    }();
    return table;
}

std::string to_utf8(std::string_view cp437) {
    const Glyphs& g = glyphs();
    std::string out(3 * cp437.size() + 1, '\0');
    char* p = out.data();
    for (char c : cp437) p = put_glyph(p, c, g);
    out.resize(static_cast<std::size_t>(p - out.data()));
    return out;
}

char* put_iso_date(char* p, const Record& r) {
    if (r.year < 0 || r.year > 9999 || r.month < 0 || r.month > 99 || r.day < 0 || r.day > 99) {
        const int n = std::snprintf(p, kIsoDateRoom, "%04d-%02d-%02d", r.year, r.month, r.day);
        return p + n;
    }
    p = put_two_digits(p, r.year / 100);
    p = put_two_digits(p, r.year % 100);
    *p++ = '-';
    p = put_two_digits(p, r.month);
    *p++ = '-';
    return put_two_digits(p, r.day);
}

std::string iso_date(const Record& r) {
    char text[kIsoDateRoom];
    return std::string(text, put_iso_date(text, r));
}

std::size_t code_points(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace exporter
