#include "report/run.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "ledger/file_safety.hpp"
#include "report/budget.hpp"
#include "report/build.hpp"

namespace report {

namespace {

constexpr std::size_t kLargestBudget = 1 << 20;

// The whole budget file, read: its bytes, or the reason it could not be. Its identity goes
// into inputs, so that no output replaces it.
std::optional<std::string> read_small_file(const std::string& path, std::string& why,
                                           std::vector<ledger::FileId>& inputs) {
    const int fd = ledger::open_input(path);
    if (fd < 0) {
        why = errno == 0 ? "is not a regular file" : std::strerror(errno);
        return std::nullopt;
    }
    if (const auto id = ledger::file_id(fd)) inputs.push_back(*id);
    std::string bytes;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            if (fd != 0) ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(block, static_cast<std::size_t>(n));
        if (bytes.size() > kLargestBudget) {
            why = "larger than a budget file can be (1 MiB)";
            if (fd != 0) ::close(fd);
            return std::nullopt;
        }
    }
    if (fd != 0) ::close(fd);
    return bytes;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

namespace {

// The files of one run read into the collector, each once.
class Reading {
public:
    Reading(const Options& options, ledger::DatedRecords& records, Collector& collector, Result& result)
        : options_(options), records_(records), collector_(collector), result_(result) {}

    // One file read into the report; false when the run cannot go on.
    bool read(const std::string& file) {
        const int fd = ledger::open_input(file);
        if (fd < 0) {
            records_.cannot_open(file, errno == 0 ? "is not a regular file" : std::strerror(errno));
            return false;
        }
        if (const auto id = ledger::file_id(fd)) {
            result_.inputs.push_back(*id);
            seen_.insert({id->device, id->inode});
        }
        ledger::LedgerReader in(fd, ledger::kLongestLine);
        const std::string name = ledger::display_name(file);
        const bool go_on = records_.add(in, file, [&](const ledger::Record& r, std::uint64_t line) {
            if (collector_.take(r, name, line)) return true;
            records_.say(collector_.error());
            return false;
        });
        if (fd != 0) ::close(fd);
        return go_on;
    }

    // The new year's copies beside the ledgers, of the years the report looks at, that were
    // not read already; their names.
    std::vector<std::string> read_copies() {
        std::vector<std::string> found;
        for (const std::string& file : options_.files) {
            if (file == "-") continue;
            for (int year : collector_.years()) {
                for (const std::string& copy : ledger::year_copies(file, year)) {
                    struct stat st {};
                    if (::stat(copy.c_str(), &st) != 0 || seen_.contains({st.st_dev, st.st_ino})) continue;
                    found.push_back(copy);
                    if (!read(copy)) return found;
                }
            }
        }
        return found;
    }

private:
    const Options& options_;
    ledger::DatedRecords& records_;
    Collector& collector_;
    Result& result_;
    std::set<std::pair<dev_t, ino_t>> seen_;
};

// The budget file read and checked; false when it cannot be used (said so).
bool load_budget(const std::string& file, ledger::DatedRecords& records, Budget& budget,
                 std::vector<ledger::FileId>& inputs) {
    std::string why;
    const auto bytes = read_small_file(file, why, inputs);
    if (!bytes) {
        records.say(ledger::display_name(file), why);
        return false;
    }
    budget = read_budget(*bytes, ledger::display_name(file));
    for (const std::string& e : budget.errors) records.say(e);
    return budget.errors.empty();
}

}  // namespace

Result make_report(const Options& options, const dos::Date& today, const ledger::Say& say) {
    Result result;
    ledger::ReadOptions read = options.read;
    read.today = today;
    read.period = {};  // every record: the report chooses its periods itself
    ledger::DatedRecords records(read, ledger::Voice{"pursreport", "reported"}, say);

    Budget budget;
    if (!options.budget.empty() && !load_budget(options.budget, records, budget, result.inputs)) {
        result.status = 1;
        return result;
    }
    Collector collector(options, today, options.budget.empty() ? nullptr : &budget);
    Reading reading(options, records, collector, result);
    for (const std::string& file : options.files)
        if (!reading.read(file)) break;
    const std::vector<std::string> found = records.failed() ? std::vector<std::string>{} : reading.read_copies();
    if (records.failed()) {
        result.status = 1;
        return result;
    }
    std::vector<std::string> named;
    for (const std::string& f : options.files) named.push_back(ledger::display_name(f));
    std::vector<std::string> notes = {"Read: " + joined(named)};
    if (!found.empty()) notes.push_back("Also read, found beside it: " + joined(found));
    result.report = collector.report(std::move(notes));
    return result;
}

}  // namespace report
