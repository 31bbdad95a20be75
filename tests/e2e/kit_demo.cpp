// A small program for the end-to-end tests of the screen kit: the box frame in the colours
// of the adapter test, a row of CP437 glyphs, and the codes of the keys typed, on the real
// terminal. "q" ends it; "--no-footer" leaves row 25 empty.
#include <string>

#include "screenkit/colour.hpp"
#include "screenkit/terminal.hpp"

namespace {

constexpr int kKeysRow = 9;
constexpr int kKeysColumn = 12;
constexpr std::size_t kKeysWidth = 62;

void demo(sk::Console& console, bool footer) {
    const int flag = console.adapter_test();
    const int text = sk::colour(flag, 7, 0, 15, 0);
    const int label = sk::colour(flag, 15, 0, 14, 0);
    sk::box(console, flag, 16, 77);
    const std::string title = "Screen kit demonstration";
    console.write_at(title, 3, sk::centre(title, 77), label);
    console.write_at("Colour flag: " + std::to_string(flag), 5, 5, text);
    console.write_at("Glyphs: \x01\x02\x03\x04\x05\x06 \xB0\xB1\xB2 \xC9\xCD\xBB\xBA\xC8\xBC \x82\xE1\x9C\x7F", 7, 5,
                     text);
    console.write_at("Keys:", kKeysRow, 5, label);
    if (footer) console.write_at(" Press q to end ", 25, 1, sk::colour(flag, 0, 7, 0, 3));

    std::string keys;
    console.place_cursor(kKeysRow, kKeysColumn);
    console.cursor_on();
    for (;;) {
        int code = console.wait_key();
        if (code == 'q') return;
        keys += (keys.empty() ? "" : " ") + std::to_string(code);
        while (keys.size() > kKeysWidth) keys.erase(0, keys.find(' ', 1) + 1);
        console.write_at(keys + std::string(kKeysWidth - keys.size(), ' '), kKeysRow, kKeysColumn, text);
        console.place_cursor(kKeysRow, kKeysColumn + static_cast<int>(keys.size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool footer = !(argc > 1 && std::string(argv[1]) == "--no-footer");
    return sk::run_on_terminal("kit_demo", [footer](sk::Console& console) { demo(console, footer); });
}
