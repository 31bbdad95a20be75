// The colours of the guide's screens (mono fg, mono bg / colour fg, colour bg), each named
// once: the menu, a section's pages and the end of a section (viewer.cpp), drawn in the
// console's palette (screenkit/colour.hpp).
#pragma once

#include "screenkit/colour.hpp"

namespace manual::colours {

// Every screen.
inline constexpr sk::Colours kTitle{15, 0, 14, 4};  // the title band on row 3 (the menu, a section's page 1)
inline constexpr sk::Colours kPanel{0, 7, 15, 3};   // the menu's lines, a section's text panel
inline constexpr sk::Colours kEcho{7, 0, 14, 0};    // the key pressed, echoed under its prompt

// The menu.
inline constexpr sk::Colours kCredit{7, 0, 10, 0};  // row 5
inline constexpr sk::Colours kNotice{7, 0, 13, 0};  // row 6
inline constexpr sk::Colours kChoosePrompt{0, 7, 15, 2};
inline constexpr sk::Colours kMenuQuitPrompt{15, 0, 15, 4};

// A section's pages.
inline constexpr sk::Colours kHeadingFrame{15, 0, 12, 0};
inline constexpr sk::Colours kAnyKeyPrompt{7, 0, 15, 5};

// The end of a section.
inline constexpr sk::Colours kRepeatPrompt{15, 0, 15, 1};
inline constexpr sk::Colours kNextPrompt{0, 7, 15, 2};
inline constexpr sk::Colours kMenuPrompt{0, 7, 15, 4};
inline constexpr sk::Colours kQuitPrompt{31, 0, 15, 5};  // blinking in monochrome

}  // namespace manual::colours
