// Records put in one by one and taken out by date, records of the same day in the order
// they came (a stable sort), in bounded memory whatever their number: the records are held
// packed up to a limit, each full batch sorted and written as a run to an unnamed temporary
// file, and the runs merged at the end, a limited number at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ledger/record.hpp"

namespace exporter {

// An unnamed temporary file in TMPDIR, or in /tmp when TMPDIR is not set or will not do;
// read and written; -1 with errno set.
int temporary_file();
// "cannot hold the output: " and why: the error, or why no temporary file could be made
// (naming TMPDIR) when that was the last thing that failed.
std::string cannot_hold_text(int error);

class RecordSorter {
public:
    // memory_limit: the packed records held before a run is written; fan_in: the runs
    // merged in one pass (more take further passes).
    explicit RecordSorter(std::size_t memory_limit = 1 << 20, std::size_t fan_in = 64);
    ~RecordSorter();
    RecordSorter(const RecordSorter&) = delete;
    RecordSorter& operator=(const RecordSorter&) = delete;

    // false with errno set when a run could not be written.
    bool add(const ledger::RecordView& r);
    bool add(const ledger::Record& r) { return add(ledger::view_of(r)); }
    // Hands each record out in date order; stops when each gives false. False with errno
    // set when the runs could not be read back or merged.
    bool drain(const std::function<bool(const ledger::Record&)>& each);

private:
    struct Run {
        std::uint64_t begin, end;  // bytes of the temporary file
    };
    struct Entry {
        std::uint32_t key;
        std::uint32_t offset;  // in batch_
    };

    bool write_batch();
    bool merge(const std::vector<Run>& runs, const std::function<bool(std::string_view)>& each);

    std::size_t limit_, fan_in_;
    std::string batch_;           // packed records
    std::vector<Entry> entries_;  // one per record in batch_
    std::vector<Run> runs_;
    int file_ = -1;
    std::uint64_t file_size_ = 0;
};

}  // namespace exporter
