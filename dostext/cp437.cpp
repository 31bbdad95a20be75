#include "dostext/cp437.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace dos::cp437 {

namespace {

// Glyphs of bytes 0-31; byte 0 is a blank.
// clang-format off
constexpr std::array<char32_t, 32> kLow = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
// clang-format on

// clang-format off
constexpr char32_t kHouse = U'\u2302';  // byte 127

// Glyphs of bytes 128-255.
constexpr std::array<char32_t, 128> kHigh = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

// Characters that look the same as a CP437 glyph but have another code point.
// clang-format off
constexpr std::array<std::pair<char32_t, std::uint8_t>, 8> kLookAlikes = {{
    {U'\u03BC', 230},  // Greek mu -> micro sign
    {U'\u03B2', 225},  // Greek beta -> sharp s
    {U'\u2126', 234},  // ohm sign -> omega
    {U'\u2211', 228},  // n-ary sum -> sigma
    {U'\u220A', 238},  // small element of -> epsilon
    {U'\u2208', 238},  // element of -> epsilon
    {U'\u03D5', 237},  // phi symbol -> phi
    {U'\u2205', 237},  // empty set -> phi
}};
// clang-format on

using Entry = std::pair<char32_t, std::uint8_t>;

// Every non-ASCII glyph with its byte, sorted by code point.
const std::vector<Entry>& reverse_table() {
    static const std::vector<Entry> table = [] {
        std::vector<Entry> t;
        for (int b = 1; b < 32; ++b) t.emplace_back(kLow[b], static_cast<std::uint8_t>(b));
        t.emplace_back(kHouse, 127);
        for (int b = 0; b < 128; ++b) t.emplace_back(kHigh[b], static_cast<std::uint8_t>(128 + b));
        t.insert(t.end(), kLookAlikes.begin(), kLookAlikes.end());
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

}  // namespace

char32_t to_unicode(std::uint8_t byte) {
    if (byte < 32) return kLow[byte];
    if (byte == 127) return kHouse;
    if (byte < 128) return byte;
    return kHigh[byte - 128];
}

std::uint8_t from_unicode(char32_t code_point) {
    if (code_point < 128) return static_cast<std::uint8_t>(code_point);
    const auto& table = reverse_table();
    auto it = std::lower_bound(table.begin(), table.end(), Entry{code_point, 0});
    return it != table.end() && it->first == code_point ? it->second : 0;
}

}  // namespace dos::cp437
