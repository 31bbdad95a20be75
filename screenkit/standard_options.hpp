// The two command lines every screen program of the suite answers without a terminal,
// "--help" (or "-h") and "--version" (or "-V"), written to standard output. Each program's own command line
// is read by the program itself (the recorder's in recorder/startup.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sk {

// "PROGRAM (purslog) VERSION" and the copyright and licence lines.
std::string version_text(std::string_view program);

// When the whole command line is the one word "--help" or "-h", or "--version" or "-V",
// writes the usage or the version text to standard output and gives the exit status (0, or
// 1 when the text could not be written); any other command line gives nullopt and is the
// program's own.
std::optional<int> answer_standard_option(int argc, const char* const* argv, std::string_view program,
                                          std::string_view usage);

}  // namespace sk
