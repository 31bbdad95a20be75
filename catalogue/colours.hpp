// The colours of the catalogue's screens (mono fg, mono bg / colour fg, colour bg), each
// named once: the title screen, the pages and the end of the catalogue (viewer.cpp), drawn
// in the console's palette (screenkit/colour.hpp).
#pragma once

#include "screenkit/colour.hpp"

namespace catalogue::colours {

// The title screen.
inline constexpr sk::Colours kTitleBand{15, 0, 14, 4};  // row 3, centred
inline constexpr sk::Colours kCreditLine{7, 0, 10, 0};  // row 5, centred

// The pages and the end of the catalogue.
inline constexpr sk::Colours kPanel{0, 7, 15, 3};  // the lines with a blank either side, the panel's blank rows
inline constexpr sk::Colours kAnyKeyPrompt{7, 0, 15, 5};
inline constexpr sk::Colours kRepeatPrompt{7, 0, 14, 0};
inline constexpr sk::Colours kQuitPrompt{15, 0, 12, 0};
inline constexpr sk::Colours kEcho{7, 0, 14, 0};  // the key pressed at the end

}  // namespace catalogue::colours
