// purslog: the cash expense recorder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ledger/data_directory.hpp"
#include "recorder/recorder.hpp"
#include "screenkit/console.hpp"
#include "screenkit/standard_options.hpp"
#include "screenkit/terminal.hpp"

namespace {

// clang-format off
constexpr const char* kUsage =
    "Usage: purslog [m] [NEW | WORD [-DIRECTORY/]]\n"
    "Record cash expenses in purslog.dat, a DOS text ledger, with the abbreviations\n"
    "of purslog.brf.\n"
    "\n"
    "  purslog               enter transactions\n"
    "  purslog list          page through purslog.dat (any word but NEW lists)\n"
    "  purslog NEW           start a new year: keep purslog.dat whole as\n"
    "                        purslog-YEAR.dat, cut it back to its six header lines,\n"
    "                        this year in the first, then enter transactions\n"
    "  purslog m NEW         the same with the monochrome palette (the first \"m\",\n"
    "                        else \"M\", and the character after it are the option)\n"
    "  purslog list -/path/  list /path/purslog.dat (a listing reads no purslog.brf);\n"
    "                        an \"m\" in the path is the option above, so name such\n"
    "                        a directory with PURSLOG_DIR instead\n"
    "  purslog -h, --help    display this help and exit\n"
    "  purslog -V, --version output version information and exit\n"
    "\n";

// Kept apart from kUsage because main() puts this run's data file paths between the two.
constexpr const char* kSeeAlso =
    "\n"
    "The guide is purshelp. pursadd adds transactions from the shell, pursexport\n"
    "carries the ledger into CSV, an hledger/ledger journal or beancount, and\n"
    "pursreport adds it up. See man purslog.\n";
// clang-format on

bool is_directory(const std::string& path) {
    // stat follows symbolic links, so a link to a directory counts as one; a path that is missing
    // or cannot be examined is answered with false.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where this run's data files are, as the environment has it.
std::string data_files_text(const std::string& directory) {
    std::string where = "in the directory PURSLOG_DIR names";
    if (directory.empty()) {
        where = "in the current directory";
        // With a null buffer and size 0 getcwd allocates the text itself, so it must be freed
        // here; when it fails, the sentence stays without the path.
        if (char* cwd = ::getcwd(nullptr, 0)) {
            where = where + " (" + cwd + ")";
            ::free(cwd);
        }
    }
    std::string text = "Data files, " + where + ":\n  " + ledger::in_directory(directory, ledger::kLedgerName) +
                       "\n  " + ledger::in_directory(directory, ledger::kAbbreviationsName) + "\n";
    // The advice on PURSLOG_DIR is for runs without a directory; returning here also keeps the
    // empty name from is_directory, which would answer false.
    if (directory.empty()) return text + "export PURSLOG_DIR=~/cash keeps them in ~/cash, whatever the directory.\n";
    if (!is_directory(directory)) text += "PURSLOG_DIR names no directory: nothing can be saved there.\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // The directory is settled first because both the help text and the run itself use it.
    const std::string directory = ledger::data_directory();
    const std::string usage = kUsage + data_files_text(directory) + kSeeAlso;
    // An answered option ends the run here, before the terminal is taken over for the console.
    if (auto status = sk::answer_standard_option(argc, argv, "purslog", usage)) return *status;
    const std::string tail = sk::command_tail(argc, argv);
    // The lambda holds tail and directory by reference, which works because both are locals of
    // main() and live until the call returns.
    return sk::run_on_terminal("purslog", [&](sk::Console& console) { recorder::run(console, tail, directory); });
}
