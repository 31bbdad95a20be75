// The recorder from start to end: start-up (startup.hpp) and the chosen mode. main.cpp runs
// it on the terminal, which ends the run with a cleared screen (screenkit/terminal.hpp);
// tests run it on a memory backend.
#pragma once

#include <string>

#include "screenkit/console.hpp"

namespace recorder {

// data_directory holds the data files when the command tail names no directory; "" is the
// current directory.
void run(sk::Console& console, const std::string& command_tail, const std::string& data_directory);

}  // namespace recorder
