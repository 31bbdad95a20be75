// purshelp, the guide viewer: the menu screen, the section pager with its heading frames
// and page prompts, and the end-of-section choice. The text comes from guide.hpp; cells
// are drawn through the screen kit's console and its colour, box and centring routines.
#pragma once

#include "screenkit/console.hpp"

namespace manual {

// Runs the viewer until the user leaves; the end of the run (sk::run_screens) clears the
// screen.
void run(sk::Console& console);

}  // namespace manual
