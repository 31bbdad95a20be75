// The recorder's start-up: the two data file names, the colour flag and the mode, read
// from the command tail. recorder.cpp runs the chosen mode; this file only decides.
#pragma once

#include <string>
#include <string_view>

namespace recorder {

enum class Mode { entry, new_year, listing };

struct StartUp {
    std::string expense_file = "purslog.dat";
    std::string abbreviations_file = "purslog.brf";
    int colour_flag = 1;  // 0 monochrome palette, 1 colour
    std::string command;  // the command string after the options were applied
    Mode mode = Mode::entry;
};

// Applies the monochrome option ("m", else "M": the letter and the character after it are
// cut out, the flag becomes 0) and the directory option (the text after the first "-",
// leading blanks removed, put in front of both names) and picks the mode: an empty command
// tail is entry mode, a command string of exactly "NEW" the new year, anything else the
// listing.
StartUp start_up(std::string_view command_tail, int adapter_flag);

}  // namespace recorder
