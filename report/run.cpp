#include "report/run.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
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

// The files of one run, each read once, their records handed to take.
class Reading {
public:
    // The record, its file's name as messages show it, and its line; false stops the run.
    using Take = std::function<bool(const ledger::Record&, const std::string&, std::uint64_t)>;

    Reading(ledger::DatedRecords& records, std::vector<ledger::FileId>& inputs, Take take)
        : records_(records), inputs_(inputs), take_(std::move(take)) {}

    // One file read; false when the run cannot go on.
    bool read(const std::string& file) {
        const int fd = ledger::open_input(file);
        if (fd < 0) {
            records_.cannot_open(file, errno == 0 ? "is not a regular file" : std::strerror(errno));
            return false;
        }
        if (const auto id = ledger::file_id(fd)) {
            inputs_.push_back(*id);
            seen_.insert({id->device, id->inode});
        }
        ledger::LedgerReader in(fd, ledger::kLongestLine);
        const std::string name = ledger::display_name(file);
        const bool go_on =
            records_.add(in, file, [&](const ledger::Record& r, std::uint64_t line) { return take_(r, name, line); });
        if (fd != 0) ::close(fd);
        return go_on;
    }

    // The new year's copies beside the ledgers, of the years given, that were not read
    // already; their names.
    std::vector<std::string> read_copies(const std::vector<std::string>& files, const std::set<int>& years) {
        std::vector<std::string> found;
        for (const std::string& file : files) {
            if (file == "-") continue;
            for (int year : years) {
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
    ledger::DatedRecords& records_;
    std::vector<ledger::FileId>& inputs_;
    Take take_;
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
    Reading reading(records, result.inputs, [&](const ledger::Record& r, const std::string& name, std::uint64_t line) {
        if (collector.take(r, name, line)) return true;
        records.say(collector.error());
        return false;
    });
    for (const std::string& file : options.files)
        if (!reading.read(file)) break;
    const std::vector<std::string> found =
        records.failed() ? std::vector<std::string>{} : reading.read_copies(options.files, collector.years());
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

std::string codes_beside(const std::string& ledger) {
    const std::filesystem::path folder =
        ledger == "-" ? std::filesystem::path() : std::filesystem::path(ledger).parent_path();
    return (folder / "purslog.brf").string();
}

namespace {

// The code sheet of the file, read; false when it cannot be (said so). A missing file is
// an empty sheet.
bool load_sheet(const std::string& file, ledger::DatedRecords& records, CodeSheet& sheet,
                std::vector<ledger::FileId>& inputs) {
    std::vector<ledger::CodeRecord> found;
    bool present = false;
    if (const ledger::IoResult r = ledger::read_code_records(file, found, present); !r.ok()) {
        records.cannot_open(file, r.message());
        return false;
    }
    sheet = code_sheet(ledger::display_name(file), found);
    sheet.present = present;
    struct stat st {};
    if (present && ::stat(file.c_str(), &st) == 0) inputs.push_back(ledger::FileId{st.st_dev, st.st_ino});
    return true;
}

}  // namespace

CheckResult make_check(const Options& options, const dos::Date& today, const ledger::Say& say) {
    CheckResult result;
    ledger::ReadOptions read = options.read;
    read.today = today;
    read.period = {};
    read.skip_bad = true;  // a line that is no transaction is a finding, and the rest is still looked at
    ledger::DatedRecords records(read, ledger::Voice{"pursreport", "read"}, say);

    // The ledgers by the abbreviations file beside them, in the order first named.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const std::string& file : options.files) {
        const std::string codes = codes_beside(file);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == codes; });
        if (group == groups.end()) group = groups.insert(groups.end(), {codes, {}});
        group->second.push_back(file);
    }
    std::vector<Report> sheets;
    for (const auto& [codes, files] : groups) {
        CodeSheet sheet;
        if (!load_sheet(codes, records, sheet, result.inputs)) break;
        Check check(std::move(sheet));
        records.listen([&check](const ledger::Notice& n) { check.notice(n); });
        Reading reading(records, result.inputs,
                        [&check](const ledger::Record& r, const std::string&, std::uint64_t line) {
                            check.take(r, line);
                            return true;
                        });
        bool go_on = true;
        for (const std::string& file : files) {
            check.begin_file(ledger::display_name(file));
            if (!(go_on = reading.read(file))) break;
        }
        if (!go_on) break;
        std::vector<Finding> found = check.findings();
        result.findings.insert(result.findings.end(), found.begin(), found.end());
        sheets.push_back(code_sheet_report(check.sheet(), check.tallies(), check.files()));
    }
    result.status = records.failed() ? 1 : 0;
    if (sheets.size() == 1) result.codes = std::move(sheets.front());
    if (sheets.size() < 2) return result;
    // Several sheets make one report, each line and table named by its file.
    result.codes.title = "Codes of several files";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string& file = groups[i].first;
        for (std::string& note : sheets[i].notes) result.codes.notes.push_back(file + ": " + note);
        for (Table& t : sheets[i].tables) {
            t.title = file + ": " + t.title;
            result.codes.tables.push_back(std::move(t));
        }
    }
    return result;
}

}  // namespace report
