// pursexport's command line (GNU style: long options, "--opt=value" or "--opt value",
// unique prefixes, "--", "-" for standard input) and one export run, streamed from the
// ledger's reader (ledger/ledger_file.hpp) to a spool of the output and to the messages.
// main.cpp opens the files; formats.hpp writes the transactions.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/ledger_file.hpp"

namespace exporter {

enum class Format { csv, journal };

struct Options {
    Format format = Format::csv;
    std::optional<int> year;
    std::string account_prefix = "expenses";
    bool skip_bad = false;
    std::string file = "purslog.dat";  // "-" is standard input
};

struct CommandLine {
    enum class Action { run, help, version, usage_error };
    Action action = Action::run;
    Options options;
    std::string error;  // for usage_error, without the program name
};

// The arguments after the program name.
CommandLine parse_command_line(const std::vector<std::string>& args);

std::string help_text();
std::string version_text();

// The file's name as messages show it.
std::string display_name(const std::string& file);

// The output of a run, held until the run has succeeded: in memory up to a limit, then in
// an unnamed temporary file.
class Spool {
public:
    explicit Spool(std::size_t memory_limit = static_cast<std::size_t>(-1)) : limit_(memory_limit) {}
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // Append here, then call settle(); false with errno set when the spill failed.
    std::string& text() { return text_; }
    bool settle();
    // Everything spooled, written to fd; false with errno set on failure.
    bool copy_to(int fd);
    // What is held in memory, when nothing was spilled.
    const std::string& held() const { return text_; }

private:
    std::size_t limit_;
    std::string text_;
    int file_ = -1;
};

// Exports the ledger the reader reads into out; each message (UTF-8, one line with its
// "\n") goes to say at once. Every line that is not a record is reported with its number;
// unless skip_bad is set, one of them fails the run (status 1: out must not be used).
int export_ledger(ledger::LedgerReader& in, const Options& options, Spool& out,
                  const std::function<void(const std::string&)>& say);

// The longest line taken for a record; a longer one is reported as none.
constexpr std::size_t kLongestLine = 65536;

struct Outcome {
    int status = 0;        // 0 exported, 1 the ledger has lines that are not records
    std::string output;    // what goes to standard output; empty unless status is 0
    std::string messages;  // what goes to standard error, UTF-8, one line each
};

// export_ledger on the ledger's bytes.
Outcome run_export(std::string_view data, const Options& options);

}  // namespace exporter
