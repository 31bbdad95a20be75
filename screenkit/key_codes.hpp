// The key codes the programs see, as the PC gives them, in one table: a character 1-255 in
// CP437, minus the BIOS scan code for an extended key, 0 for no key. The key decoder
// (keys.hpp) produces them; the console (console.hpp) hands them to the programs.
#pragma once

#include <cstddef>
#include <string_view>

namespace sk::key {

// A key and its forms with Shift, Ctrl and Alt. A row stands for its plain form wherever
// a code is wanted, so key::kUp is the Up key and key::kUp.alt is Alt+Up.
struct Forms {
    int plain, shift, ctrl, alt;
    constexpr operator int() const { return plain; }  // NOLINT(google-explicit-constructor)
};

// One row a key.                       plain  Shift   Ctrl    Alt
// The cursor block: Shift gives the key alone.
// clang-format off
inline constexpr Forms kUp            {  -72,   -72,   -141,   -152};
inline constexpr Forms kDown          {  -80,   -80,   -145,   -160};
inline constexpr Forms kLeft          {  -75,   -75,   -115,   -155};
inline constexpr Forms kRight         {  -77,   -77,   -116,   -157};
inline constexpr Forms kHome          {  -71,   -71,   -119,   -151};
inline constexpr Forms kEnd           {  -79,   -79,   -117,   -159};
inline constexpr Forms kPgUp          {  -73,   -73,   -132,   -153};
inline constexpr Forms kPgDn          {  -81,   -81,   -118,   -161};
inline constexpr Forms kIns           {  -82,   -82,   -146,   -162};
inline constexpr Forms kDel           {  -83,   -83,   -147,   -163};
// The function keys.
inline constexpr Forms kF1            {  -59,   -84,    -94,   -104};
inline constexpr Forms kF2            {  -60,   -85,    -95,   -105};
inline constexpr Forms kF3            {  -61,   -86,    -96,   -106};
inline constexpr Forms kF4            {  -62,   -87,    -97,   -107};
inline constexpr Forms kF5            {  -63,   -88,    -98,   -108};
inline constexpr Forms kF6            {  -64,   -89,    -99,   -109};
inline constexpr Forms kF7            {  -65,   -90,   -100,   -110};
inline constexpr Forms kF8            {  -66,   -91,   -101,   -111};
inline constexpr Forms kF9            {  -67,   -92,   -102,   -112};
inline constexpr Forms kF10           {  -68,   -93,   -103,   -113};
inline constexpr Forms kF11           { -133,  -135,   -137,   -139};
inline constexpr Forms kF12           { -134,  -136,   -138,   -140};
// The character keys that have extended forms (Ctrl+Backspace is DEL, 127; Shift and
// Ctrl add nothing to Enter).
inline constexpr Forms kTab           {    9,   -15,   -148,   -165};
inline constexpr Forms kBackspace     {    8,     8,    127,    -14};
inline constexpr Forms kEnter         {   13,    13,     13,    -28};
// clang-format on

// Keys without forms of their own.
inline constexpr int kEscape = 27;
inline constexpr int kCtrlC = 3;
inline constexpr int kCtrlAt = -3;  // Ctrl+@, Ctrl+2 and Ctrl+Space: the PC's NUL key

// Alt with a character key, as the BIOS numbers it on the US layout: each run of keys
// with the code of its first (Alt+q -16, Alt+w -17, ...).
struct AltRun {
    std::string_view keys;
    int first;
};
inline constexpr AltRun kAltRuns[] = {
    {"qwertyuiop", -16}, {"asdfghjkl", -30}, {"zxcvbnm", -44},    {"[]", -26},   {";'`", -39},
    {"\\", -43},         {",./", -51},       {"123456789", -120}, {"0-=", -129},
};
// A shifted symbol counts as its unshifted key, as Alt+Shift does on the PC.
inline constexpr std::string_view kShiftedSymbols = "!@#$%^&*()_+{}:\"~|<>?";
inline constexpr std::string_view kUnshiftedSymbols = "1234567890-=[];'`\\,./";

// Alt with the key that types c (either case of a letter, a symbol or its shifted form,
// Backspace as 8 or 127, Tab, Enter as CR or LF); the BIOS gives Alt+Space as a plain
// blank. 0 for anything else.
constexpr int alt(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (auto p = kShiftedSymbols.find(c); p != std::string_view::npos) c = kUnshiftedSymbols[p];
    for (const AltRun& run : kAltRuns) {
        if (auto p = run.keys.find(c); p != std::string_view::npos) return run.first - static_cast<int>(p);
    }
    switch (c) {
        case ' ': return ' ';
        case '\b':
        case '\x7f': return kBackspace.alt;
        case '\t': return kTab.alt;
        case '\n':
        case '\r': return kEnter.alt;
        default: return 0;
    }
}

// What a backend returns when a terminating signal (SIGINT, SIGTERM, SIGHUP) arrived.
inline constexpr int kSignalled = -100000;
// A typed character that code page 437 has no form for (a Cyrillic letter, the euro
// sign): a key like any other, but one no answer can store.
inline constexpr int kNoGlyph = 256;
// A character that came in a paste rather than from the keyboard, as the decoder and the
// backends pass it on: kPasted added to its code (1-255 or kNoGlyph; a control byte of the
// paste keeps its own code, 0-31). kPasteEnd follows the last character of every paste.
// The console hands both to the programs as a KeyEvent marked pasted (console.hpp).
inline constexpr int kPasted = 0x10000;
inline constexpr int kPasteEnd = 0x20000;
constexpr int pasted(int code) { return kPasted | code; }
constexpr bool is_pasted(int code) { return code >= kPasted && code < kPasteEnd; }
constexpr int unpasted(int code) { return code & ~kPasted; }

// A dialog's keys as a table: each key with the answer it gives.
template <typename Answer>
struct Choice {
    int key;
    Answer answer;
};
// The answer of the table's row for code, or otherwise when no row has it.
template <typename Answer, std::size_t N>
constexpr Answer answer_to(int code, const Choice<Answer> (&table)[N], Answer otherwise) {
    for (const Choice<Answer>& row : table) {
        if (row.key == code) return row.answer;
    }
    return otherwise;
}

}  // namespace sk::key
