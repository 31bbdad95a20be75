// Entry mode: the five-question transaction form, its result line and its three dialogs.
// It asks the field editor for each answer, completes them (dates, amounts,
// abbreviations) and hands accepted records to the expense file.
#pragma once

#include <string>

#include "recorder/startup.hpp"
#include "screenkit/console.hpp"

namespace recorder {

// Runs transactions until the user leaves from a dialog. notice, when not empty, is shown
// on the first form (a new-year rewrite that failed, say).
void entry_mode(sk::Console& console, const StartUp& settings, const std::string& notice = "");

}  // namespace recorder
