// The recorder from start to end: start-up (startup.hpp), the chosen mode, and the end of
// run. main.cpp runs it on the terminal; tests run it on a memory backend.
#pragma once

#include <string>

#include "screenkit/console.hpp"

namespace recorder {

void run(sk::Console& console, const std::string& command_tail);

// Clears the screen to light grey on black and shows the cursor.
void end_of_run(sk::Console& console);

}  // namespace recorder
