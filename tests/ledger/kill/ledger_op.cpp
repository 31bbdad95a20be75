// One change of a ledger, for the test that kills it at every system call
// (kill_every_call.py): "save PATH" appends a record, "new-year PATH TODAY" starts the new
// year, "tidy PATH" only takes the lock (which tidies what a killed run left) and lets go.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ledger/file_safety.hpp"
#include "ledger/ledger_file.hpp"
#include "sample_record.hpp"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string op = argv[1], path = argv[2];
    ledger::IoResult r;
    if (op == "save") {
        const ledger::RecordFields record{" Mar",
                                          "   5",
                                          "          47.50",
                                          "   Corner Grocer" + std::string(11, ' '),
                                          "   Food" + std::string(8, ' '),
                                          "   Household" + std::string(3, ' ')};
        r = ledger::append_record(path, record, 1991);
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
