/*
 * Builds the code page 437 to UTF-8 table once, on first use, and formats the dates that
 * put_iso_date cannot write as fixed digit pairs.
 */
#include "exporter/text.hpp"

#include <algorithm>
#include <cstdio>

#include "dostext/utf8.hpp"

namespace exporter {

const Glyphs& glyphs() {
    static const Glyphs table = [] {
        Glyphs t{};
        for (int b = 0; b < 256; ++b) {
            const std::string_view utf8 = dos::utf8_of(static_cast<std::uint8_t>(b));
            std::copy(utf8.begin(), utf8.end(), t.bytes[b]);
            t.length[b] = static_cast<std::uint8_t>(utf8.size());
            t.own[b] = utf8.size() == 1 && utf8[0] == static_cast<char>(b);
        }
        return t;
    }();
    return table;
}

char* put_odd_iso_date(char* p, const dos::Date& d) {
    // %04d is a least width, so year 12024 comes out whole, as 12024-03-05.
    const int n = std::snprintf(p, kIsoDateRoom, "%04d-%02d-%02d", d.year, d.month, d.day);
    return p + n;
}

}  // namespace exporter
