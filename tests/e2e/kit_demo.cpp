// A small program for the end-to-end tests of the screen kit: the box frame in the colours
// of the adapter test, a row of CP437 glyphs, and the codes of the keys typed, on the real
// terminal. "q" ends it; "--no-footer" leaves row 25 empty, and "f" shows or hides the
// footer (with 24 rows, the screen then moves by a row).
#include <string>

#include "screenkit/colour.hpp"
#include "screenkit/terminal.hpp"

namespace {

constexpr int kKeysRow = 9;
constexpr int kKeysColumn = 12;
constexpr std::size_t kKeysWidth = 62;

constexpr sk::Colours kText{7, 0, 15, 0};
constexpr sk::Colours kLabel{15, 0, 14, 0};
constexpr sk::Colours kFooter{0, 7, 0, 3};

void demo(sk::Console& console, bool footer) {
    console.set_monochrome(console.monochrome_display());
    sk::box(console, 16, 77);
    const std::string title = "Screen kit demonstration";
    sk::draw(console, {title, 3, sk::centre(title, 77), kLabel});
    sk::draw(console, {"Colour flag: " + std::to_string(console.monochrome() ? 0 : 1), 5, 5, kText});
    sk::draw(console,
             {"Glyphs: \x01\x02\x03\x04\x05\x06 \xB0\xB1\xB2 \xC9\xCD\xBB\xBA\xC8\xBC \x82\xE1\x9C\x7F", 7, 5, kText});
    sk::draw(console, {"Keys:", kKeysRow, 5, kLabel});
    auto show_footer = [&console](bool shown) {
        if (shown) {
            sk::draw(console, {" Press q to end ", 25, 1, kFooter});
        } else {
            console.write_at(std::string(sk::kCols, ' '), 25, 1, 7);
        }
    };
    if (footer) show_footer(true);

    std::string keys;
    console.place_cursor(kKeysRow, kKeysColumn);
    console.cursor_on();
    for (;;) {
        const sk::KeyEvent event = console.read_key();
        if (event.pasted || event.code == 0) continue;  // a paste is no key here
        const int code = event.code;
        if (code == 'q') return;
        if (code == 'f') {
            footer = !footer;
            show_footer(footer);
            continue;
        }
        keys += (keys.empty() ? "" : " ") + std::to_string(code);
        while (keys.size() > kKeysWidth) keys.erase(0, keys.find(' ', 1) + 1);
        sk::draw(console, {keys + std::string(kKeysWidth - keys.size(), ' '), kKeysRow, kKeysColumn, kText});
        console.place_cursor(kKeysRow, kKeysColumn + static_cast<int>(keys.size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool footer = !(argc > 1 && std::string(argv[1]) == "--no-footer");
    return sk::run_on_terminal("kit_demo", [footer](sk::Console& console) { demo(console, footer); });
}
