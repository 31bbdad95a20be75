// The recorder's start-up: the two data file names, the palette and the mode, read from
// the command tail. recorder.cpp runs the chosen mode; this file only decides.
#pragma once

#include <string>
#include <string_view>

namespace recorder {

enum class Mode { entry, new_year, listing };

struct StartUp {
    std::string expense_file = "purslog.dat";
    std::string abbreviations_file = "purslog.brf";
    bool monochrome = false;  // the monochrome palette rather than the colour one
    std::string command;      // the command string after the options were applied
    Mode mode = Mode::entry;
};

// Reads the command tail without its leading blanks and tabs, then applies the monochrome
// option ("m", else "M": the letter and the character after it are
// cut out, the palette becomes monochrome; without it the palette is the adapter test's,
// true for a display that shows no colour) and the directory option (the text after the
// first "-", leading blanks removed, put in front of both names) and picks the mode: an
// empty command tail is entry mode, a command string of exactly "NEW" the new year,
// anything else the listing. Without the directory option both names are in
// data_directory ("" for the current directory, see ledger/data_directory.hpp).
StartUp start_up(std::string_view command_tail, bool monochrome_display, std::string_view data_directory = {});

}  // namespace recorder
