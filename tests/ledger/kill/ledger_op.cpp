// One change of a ledger, for the test that kills it at every system call
// (kill_every_call.py): "save PATH" appends a record, "undo PATH" takes the last record back
// into the undo file beside the ledger, "new-year PATH TODAY" starts the new year, "tidy
// PATH" only takes the lock (which tidies what a killed run left) and lets go.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ledger/file_safety.hpp"
#include "ledger/ledger_file.hpp"
#include "sample_record.hpp"

namespace {

ledger::IoResult take_back(const std::string& path) {
    const ledger::TakeBack t = ledger::take_back_last(path, ledger::undo_name(path), 1991);
    if (t.outcome == ledger::TakeBack::Outcome::taken) return {};
    if (!t.result.ok()) return t.result;
    std::fprintf(stderr, "ledger_op undo: nothing taken back (line %llu: %s)\n",
                 static_cast<unsigned long long>(t.line_number), t.reason.c_str());
    return {EINVAL};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string op = argv[1], path = argv[2];
    ledger::IoResult r;
    if (op == "save") {
        r = ledger::append_record(path, purs_test::kRecord, 1991);
    } else if (op == "undo") {
        r = take_back(path);
    } else if (op == "new-year" && argc > 3) {
        r = ledger::start_new_year(path, std::atoi(argv[3])).result;
    } else if (op == "tidy") {
        ledger::Fd fd;
        struct stat st {};
        r = ledger::open_locked(path, O_RDWR, {}, fd, st);
    } else {
        return 2;
    }
    if (r.ok()) return 0;
    std::fprintf(stderr, "ledger_op %s: %s\n", op.c_str(), r.message().c_str());
    return 1;
}
