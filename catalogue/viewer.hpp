// The catalogue viewer: the title screen with the first page, the later pages, and the end
// of the catalogue with its repeat-or-quit choice. It draws through the screen kit
// (screenkit/colour.hpp); the text it pages comes from catalogue_text.hpp or a test.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "screenkit/console.hpp"

namespace catalogue {

inline constexpr std::string_view kTitle = "PROGRAMS FROM THE PURSLOG DEVELOPERS";
inline constexpr std::string_view kCredit = "Catalogue written by the purslog developers";

// Pages that a catalogue of n lines is counted as: (n - 11) div 16 + 2, truncating
// towards zero. When the text fills its last full page exactly it ends one page earlier.
int page_count(int n);
// Bottom row of the frame of the page numbered page_count(n): three rows below its last line.
int last_page_bottom(int n);

// Shows the catalogue from its title screen to the end, again on r or R, and leaves on any
// other key (the end of the run, sk::run_screens, clears the screen). The palette is the
// adapter test's.
void view(sk::Console& console, std::span<const std::string> lines);

// The steps of view, for tests, drawn in the console's palette. show_pages draws the title
// screen and every page, waiting for a key between pages, and returns the row of the last
// line written.
int show_pages(sk::Console& console, std::span<const std::string> lines);
// The end prompts below the row of the last line; returns the character read (0 for an
// extended key) after echoing it.
int end_of_catalogue(sk::Console& console, int last_row);

}  // namespace catalogue
