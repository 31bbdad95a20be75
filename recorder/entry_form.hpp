// Entry mode: the five-question transaction form, its result line and its three dialogs.
// It asks the field editor for each answer, completes them (dates, amounts,
// abbreviations) and hands accepted records to the expense file.
#pragma once

#include <functional>
#include <string>

#include "recorder/startup.hpp"
#include "screenkit/console.hpp"

namespace recorder {

// Runs transactions until the user leaves from a dialog. notice, when given, tells what the
// first form is to show on its notice row ("" for nothing): what the ledger hides, a
// new-year rewrite that failed. It is asked once the first form is on the display, so that
// a large ledger read through for it does not hold the form up.
void entry_mode(sk::Console& console, const StartUp& settings, const std::function<std::string()>& notice = {});

}  // namespace recorder
