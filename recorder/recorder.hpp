// The recorder from start to end: start-up (startup.hpp) and the chosen mode. main.cpp runs
// it on the terminal, which ends the run with a cleared screen (screenkit/terminal.hpp);
// tests run it on a memory backend.
#pragma once

#include <string>

#include "screenkit/console.hpp"

namespace recorder {

void run(sk::Console& console, const std::string& command_tail);

}  // namespace recorder
