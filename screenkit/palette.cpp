#include "palette.hpp"

#include <array>

namespace sk {

namespace {

// The VGA text palette as 0xRRGGBB; brown is AA5500, not dark yellow.
constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The levels of each primary in xterm's 6 x 6 x 6 colour cube.
constexpr std::array<std::uint32_t, 6> kLevels = {0, 95, 135, 175, 215, 255};

constexpr std::uint32_t xterm_rgb(int index) {
    if (index >= 232) {
        std::uint32_t v = 8 + 10 * static_cast<std::uint32_t>(index - 232);
        return v << 16 | v << 8 | v;
    }
    int i = index - 16;
    return kLevels[i / 36] << 16 | kLevels[i / 6 % 6] << 8 | kLevels[i % 6];
}

constexpr long distance(std::uint32_t a, std::uint32_t b) {
    long total = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        long d = static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF);
        total += d * d;
    }
    return total;
}

// Pair numbers: in the 8 and 16 colour modes (curses fg ^ 7) * 8 + curses bg, which puts
// light grey on black at pair 0 and needs 64 or 128 pairs; with 256 colours 1 + PC fg * 8
// + PC bg (pairs 1-128), leaving pair 0 to the terminal's default colours, which are
// never drawn with.
short pair_number(int pc_fg, int pc_bg, ColourMode mode) {
    if (mode == ColourMode::k256) return static_cast<short>(1 + pc_fg * 8 + pc_bg);
    int fg = curses_colour(pc_fg) | (mode == ColourMode::k16 ? pc_fg & 8 : 0);
    return static_cast<short>((fg ^ 7) * 8 + curses_colour(pc_bg));
}

// Worked out by the compiler, so that no program start spends time on it.
constexpr std::array<int, 16> kNearestXterm = [] {
    std::array<int, 16> n{};
    for (int c = 0; c < 16; ++c) {
        int best = 16;
        for (int i = 17; i < 256; ++i)
            if (distance(xterm_rgb(i), kVga[c]) < distance(xterm_rgb(best), kVga[c])) best = i;
        n[c] = best;
    }
    return n;
}();

}  // namespace

int xterm_colour(int pc) { return kNearestXterm[pc & 15]; }

int colour_256(int pc) {
    pc &= 15;
    if (pc == 6) return xterm_colour(6);
    return curses_colour(pc & 7) | (pc & 8);
}

ColourMode choose_colour_mode(int colours, int pairs, const char* no_color) {
    if (no_color != nullptr && no_color[0] != '\0') return ColourMode::kMono;
    if (colours >= 256 && pairs >= 129) return ColourMode::k256;
    if (colours >= 16 && pairs >= 128) return ColourMode::k16;
    if (colours >= 8 && pairs >= 64) return ColourMode::k8;
    return ColourMode::kMono;
}

std::vector<ColourPair> colour_pairs(ColourMode mode) {
    std::vector<ColourPair> pairs;
    if (mode == ColourMode::kMono) return pairs;
    const int foregrounds = mode == ColourMode::k8 ? 8 : 16;
    for (int fg = 0; fg < foregrounds; ++fg) {
        for (int bg = 0; bg < 8; ++bg) {
            short number = pair_number(fg, bg, mode);
            if (number == 0) continue;
            if (mode == ColourMode::k256) {
                pairs.push_back({number, static_cast<short>(colour_256(fg)), static_cast<short>(colour_256(bg))});
            } else {
                short cfg = static_cast<short>(curses_colour(fg) | (fg & 8));
                pairs.push_back({number, cfg, static_cast<short>(curses_colour(bg))});
            }
        }
    }
    return pairs;
}

CellStyle cell_style(std::uint8_t attribute, ColourMode mode) {
    const int fg = attribute & 15;
    const int bg = (attribute >> 4) & 7;
    CellStyle s;
    s.blink = (attribute & 0x80) != 0;
    if (mode == ColourMode::kMono) {
        // As a monochrome adapter shows it: light grey background is reverse video,
        // blue on black underlined, black on black nothing at all.
        s.bold = (fg & 8) != 0;
        if (bg == 7) {
            s.reverse = true;
        } else if (bg == 0 && (fg & 7) == 1) {
            s.underline = true;
        } else if (bg == 0 && (fg & 7) == 0) {
            s.invisible = true;
            s.bold = false;
        }
        return s;
    }
    s.pair = pair_number(mode == ColourMode::k8 ? fg & 7 : fg, bg, mode);
    s.bold = mode == ColourMode::k8 && (fg & 8) != 0;
    return s;
}

}  // namespace sk
