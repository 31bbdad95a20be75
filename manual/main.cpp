// purshelp: the user guide of the cash expense recorder.
#include "manual/viewer.hpp"
#include "screenkit/standard_options.hpp"
#include "screenkit/terminal.hpp"

namespace {

// clang-format off
constexpr const char* kUsage =
    "Usage: purshelp\n"
    "Show the user guide of purslog, the cash expense recorder, in ten sections:\n"
    "a digit at the menu opens a section; any other key quits.\n"
    "\n"
    "  purshelp -h, --help    display this help and exit\n"
    "  purshelp -V, --version output version information and exit\n"
    "\n"
    "Any other arguments are ignored. See man purshelp.\n";
// clang-format on

}  // namespace

// A standard option is answered first and its status ends the program before any screen is set up;
// an empty status means there was none, and the viewer then runs.
int main(int argc, char** argv) {
    if (auto status = sk::answer_standard_option(argc, argv, "purshelp", kUsage)) return *status;
    // The viewer returns nothing, so the exit status is the one run_on_terminal gives.
    return sk::run_on_terminal("purshelp", [](sk::Console& console) { manual::run(console); });
}
