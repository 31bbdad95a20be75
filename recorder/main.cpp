// purslog: the cash expense recorder.
#include <string>

#include "recorder/recorder.hpp"
#include "screenkit/console.hpp"
#include "screenkit/standard_options.hpp"
#include "screenkit/terminal.hpp"

namespace {

// clang-format off
constexpr const char* kUsage =
    "Usage: purslog [m] [NEW | WORD [-DIRECTORY/]]\n"
    "Record cash expenses in purslog.dat, a DOS text ledger in the current\n"
    "directory, with the abbreviations of purslog.brf.\n"
    "\n"
    "  purslog               enter transactions\n"
    "  purslog list          page through purslog.dat (any word but NEW lists)\n"
    "  purslog NEW           start a new year: cut purslog.dat back to its six\n"
    "                        header lines, this year in the first, then enter\n"
    "                        transactions\n"
    "  purslog m NEW         the same with the monochrome palette (the first \"m\",\n"
    "                        else \"M\", and the character after it are the option)\n"
    "  purslog list -/path/  list /path/purslog.dat (and use /path/purslog.brf)\n"
    "  purslog --help        display this help and exit\n"
    "  purslog --version     output version information and exit\n"
    "\n"
    "The guide is purshelp; pursexport carries the ledger into CSV, hledger or\n"
    "ledger. See man purslog.\n";
// clang-format on

}  // namespace

int main(int argc, char** argv) {
    if (auto status = sk::answer_standard_option(argc, argv, "purslog", kUsage)) return *status;
    const std::string tail = sk::command_tail(argc, argv);
    return sk::run_on_terminal("purslog", [&](sk::Console& console) { recorder::run(console, tail); });
}
