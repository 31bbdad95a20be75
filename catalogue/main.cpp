// vellorix: the catalogue viewer.
#include "catalogue/catalogue_text.hpp"
#include "catalogue/viewer.hpp"
#include "screenkit/standard_options.hpp"
#include "screenkit/terminal.hpp"

namespace {

// clang-format off
constexpr const char* kUsage =
    "Usage: vellorix\n"
    "Page through the catalogue of the purslog suite's programs: any key turns the\n"
    "page; at the end r repeats and any other key quits.\n"
    "\n"
    "  vellorix -h, --help    display this help and exit\n"
    "  vellorix -V, --version output version information and exit\n"
    "\n"
    "Any other arguments are ignored. See man vellorix.\n";
// clang-format on

}  // namespace

// Options are dealt with first, so help and version need no terminal session.
int main(int argc, char** argv) {
    // An empty result means no standard option was answered, and the viewer starts; otherwise the
    // value held is the exit status.
    if (auto status = sk::answer_standard_option(argc, argv, "vellorix", kUsage)) return *status;
    // The lambda supplies the screens to run, and the call's result becomes the exit status.
    return sk::run_on_terminal("vellorix",
                               [](sk::Console& console) { catalogue::view(console, catalogue::catalogue_lines()); });
}
