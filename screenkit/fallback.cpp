#include "fallback.hpp"

#include <array>

namespace sk::cp437 {

namespace {

constexpr Fallback A(char c) { return Fallback{true, c}; }
// clang-format off
constexpr Fallback P(char c) { return Fallback{false, c}; }
// Bytes 219 to 223 share this entry, so half blocks come out as whole cells and a two-tone edge
// loses its halves.
constexpr Fallback kSolid{false, ' ', true};  // the blocks: a reverse-video blank

// The position is the byte itself, so an entry added or moved would shift the meaning of all those
// after it.
constexpr std::array<Fallback, 32> kLowFallback = {
    P(' '), P('o'), P('o'), P('*'), A('`'), P('*'), P('*'), A('~'),
    P('#'), P('o'), P('#'), P('*'), P('*'), P('*'), P('*'), P('*'),
    A('+'), A(','), P('|'), P('!'), P('P'), P('S'), P('='), P('|'),
    A('-'), A('.'), A('+'), A(','), A('m'), P('-'), A('-'), A('.'),
};
// clang-format on

// clang-format off
constexpr std::array<Fallback, 128> kHighFallback = {
    P('C'), P('u'), P('e'), P('a'), P('a'), P('a'), P('a'), P('c'),
    P('e'), P('e'), P('e'), P('i'), P('i'), P('i'), P('A'), P('A'),
    P('E'), P('a'), P('A'), P('o'), P('o'), P('o'), P('u'), P('u'),
    P('y'), P('O'), P('U'), P('c'), A('}'), P('Y'), P('P'), P('f'),
    P('a'), P('i'), P('o'), P('u'), P('n'), P('N'), P('a'), P('o'),
    P('?'), P('-'), P('-'), P('/'), P('/'), P('!'), P('<'), P('>'),
    A('a'), A('a'), A('h'), A('x'), A('u'), A('u'), A('u'), A('k'),
    A('k'), A('u'), A('x'), A('k'), A('j'), A('j'), A('j'), A('k'),
    A('m'), A('v'), A('w'), A('t'), A('q'), A('n'), A('t'), A('t'),
    A('m'), A('l'), A('v'), A('w'), A('t'), A('q'), A('n'), A('v'),
    A('v'), A('w'), A('w'), A('m'), A('m'), A('l'), A('l'), A('n'),
    A('n'), A('j'), A('l'), kSolid, kSolid, kSolid, kSolid, kSolid,
    P('a'), P('B'), P('G'), A('{'), P('S'), P('s'), P('u'), P('t'),
    P('F'), P('O'), P('O'), P('d'), P('8'), P('o'), P('e'), P('n'),
    P('='), A('g'), A('z'), A('y'), P('('), P(')'), P('/'), P('~'),
    A('f'), P('.'), P('.'), P('v'), P('n'), P('2'), P('#'), P(' '),
};
// clang-format on

}  // namespace

// Byte 127 has to be caught before the ASCII test, which would pass it on as a control character.
// From 128 up the index is the byte less 128: byte 200 reads entry 72, A('m').
Fallback fallback(std::uint8_t byte) {
    if (byte < 32) return kLowFallback[byte];
    if (byte == 127) return P('^');
    if (byte < 128) return P(static_cast<char>(byte));
    return kHighFallback[byte - 128];
}

}  // namespace sk::cp437
