// pursexport's command line (getopt_long: long options, "--opt=value" or "--opt value",
// unique prefixes, "--", "-" for standard input, a few short options) and one export run,
// streamed file after file from the ledger's reader (ledger/ledger_file.hpp) to a spool of the
// output and to the messages, with the year of each record as well as it can be known.
// main.cpp opens the files and puts the output in place; formats.hpp writes the transactions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/formats.hpp"
#include "ledger/command_line.hpp"
#include "ledger/dated_records.hpp"
#include "ledger/ledger_file.hpp"

namespace exporter {

struct Options {
    WriteOptions write;                                // the format and how it is written
    ledger::ReadOptions read;                          // how the records are dated, and which are exported
    bool sort = false;                                 // by date, stable; file order otherwise
    std::vector<std::string> files = {"purslog.dat"};  // "-" is standard input
    std::string output;                                // empty or "-": standard output
};

using CommandLine = ledger::CommandLine<Options>;

// The arguments after the program name; data_directory holds the ledger when the command
// line names none ("" for the current directory; main.cpp gives PURSLOG_DIR).
CommandLine parse_command_line(const std::vector<std::string>& args, std::string_view data_directory = {});

std::string help_text();
std::string version_text();

// The output of a run, held until the run has succeeded: in memory up to a limit, then in a
// file: an unnamed temporary one, or the one given (the output file's replacement, or
// standard output written as the run goes). Standard output (Failure::at_flush) is written
// by a thread of its own, a block at a time while the next one is made.
class Spool {
public:
    // How a write to the file given that fails is taken: it ends the run (a replacement),
    // or the run goes on, reading every file and saying all it would have, and flush()
    // gives the error at the end (standard output, where a copy would have failed then).
    enum class Failure { ends_run, at_flush };

    explicit Spool(std::size_t memory_limit = static_cast<std::size_t>(-1), int file = -1,
                   Failure failure = Failure::ends_run);
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // Append here, then call settle(); false with errno set when the spill failed.
    Output& text() { return text_; }
    bool settle() { return text_.size() < limit_ || spill(); }
    // Everything spooled, written to fd; false with errno set on failure.
    bool copy_to(int fd);
    // What is still held in memory written to the file given; false with errno set, also
    // for a write that failed before (Failure::at_flush).
    bool flush();
    // The bytes written to the file given so far, from its start (all of them once flush()
    // or stop() has returned).
    std::uint64_t written() const { return spilled_; }
    // The write under way, if any, waited for, and what is held dropped: nothing more goes
    // to the file.
    void stop();
    // What is held in memory, when nothing was spilled.
    std::string_view held() const { return text_.view(); }

private:
    struct Behind;  // the thread that writes the blocks of Failure::at_flush

    bool spill();
    void hand_on();

    std::size_t limit_;
    Output text_;
    Output spare_;  // the block being written behind
    std::unique_ptr<Behind> behind_;
    int file_ = -1;
    bool own_file_ = true;
    Failure failure_;
    int error_ = 0;  // of the write that failed, with Failure::at_flush
    std::uint64_t spilled_ = 0;
};

// For a signal handler that empties standard output written straight: no write of a
// spool's thread starts from now on, and one under way is waited for. Async-signal-safe.
void stop_writes_behind();

using ledger::display_name;
using ledger::kLongestLine;
using ledger::Say;

// One run over the files, one after the other, each with its own header year: add() each
// ledger, then finish(). Every line that is not a record is reported with its file and
// number; unless skip_bad is set, one of them fails the run and the spool must not be used.
class Export {
public:
    Export(const Options& options, Spool& out, Say say);
    ~Export();
    Export(const Export&) = delete;
    Export& operator=(const Export&) = delete;

    // One file's records; false when the run cannot go on (no year to date them, a read
    // error, output that cannot be held): then the run has failed.
    bool add(ledger::LedgerReader& in, const std::string& file);
    // Says so for a file that could not be opened; the run has failed.
    void cannot_open(const std::string& file, const std::string& reason);
    // After the last file: 0 exported, 1 failed (the spool must not be used).
    int finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

struct Outcome {
    int status = 0;        // 0 exported, 1 the ledger has lines that are not records
    std::string output;    // what goes to standard output; empty unless status is 0
    std::string messages;  // what goes to standard error, UTF-8, one line each
};

struct Input {
    std::string file;  // as given: "-" is standard input
    std::string_view data;
};

// An Export of the ledgers' bytes, held in memory.
Outcome run_export(const std::vector<Input>& inputs, const Options& options);

}  // namespace exporter
