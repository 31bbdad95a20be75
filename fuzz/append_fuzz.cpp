// ledger::append_record into whatever the ledger held, then the ledger read back as the
// listing and the exporter read it: the record must be the last record line, byte for
// byte as record_line makes it; every record line before it as it was; the bytes before
// the end of the data untouched; what an end mark hid still after a mark; a ledger empty
// up to its first mark started with the new ledger's header; no file left beside it. A
// second append must follow the first in the same way.
//
// Input: byte 0 picks the ledger (bits 0-1: 0 the bytes, 1 none, 2 the bytes after 64 KiB
// less a little of header line, 3 the bytes, an end mark and 70,000 line ends: a tail too
// long to keep aside); bytes 1-6 are the lengths (mod 32) of the six fields, whose bytes follow;
// the rest is the ledger.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "ledger/ledger_file.hpp"
#include "ledger/record.hpp"

namespace {

constexpr std::size_t kHeaderLines = 6;
constexpr int kYear = 1992;

// The record lines (7 on) as the ledger reader gives them, and the line an end mark hides
// text from.
std::vector<std::string> read_records(const std::string& path, std::uint64_t& hidden) {
    ledger::LedgerReader reader(path, std::string::npos);
    FUZZ_CHECK(reader.opened().ok(), "the ledger cannot be read: " + reader.opened().message());
    std::vector<std::string> records;
    std::string_view line;
    while (reader.next(line)) records.emplace_back(line);
    hidden = reader.hidden_from_line();
    return records;
}

void check_append(const std::string& path, const std::string& before, const ledger::RecordFields& fields,
                  const char* which) {
    const std::string what = std::string(which) + " append to " + fuzz::show(before.substr(0, 300));
    std::uint64_t hidden_before = 0;
    const std::vector<std::string> lines_before = fuzz::dos_lines(before, &hidden_before);
    std::vector<std::string> records_before;
    if (lines_before.size() > kHeaderLines)
        records_before.assign(lines_before.begin() + kHeaderLines, lines_before.end());

    const ledger::IoResult r = ledger::append_record(path, fields, kYear);
    FUZZ_CHECK(r.ok(), what + ": failed: " + r.message());
    const std::string after = fuzz::read_file(path);

    std::uint64_t hidden = 0;
    const std::vector<std::string> records = read_records(path, hidden);
    const std::string line = ledger::record_line(fields);
    const std::string want = line.substr(0, line.size() - 2);
    FUZZ_CHECK(!records.empty() && records.back() == want,
               what + ": the last record read back is " +
                   (records.empty() ? std::string("none") : fuzz::show(records.back())) + ", want " + fuzz::show(want));
    FUZZ_CHECK(records.size() == records_before.size() + 1 &&
                   std::equal(records_before.begin(), records_before.end(), records.begin()),
               what + ": " + std::to_string(records_before.size()) + " records before, " +
                   std::to_string(records.size()) + " after");

    const std::size_t at = std::min(before.find('\x1a'), before.size());
    if (at == 0) {
        const std::string header = ledger::new_ledger_header(kYear);
        FUZZ_CHECK(after.compare(0, header.size(), header) == 0, what + ": a new ledger without its header");
    } else {
        FUZZ_CHECK(after.compare(0, at, before, 0, at) == 0, what + ": bytes of the data changed");
    }
    const std::string tail = before.substr(at);
    if (hidden_before != 0) {
        FUZZ_CHECK(after.size() >= tail.size() && after.compare(after.size() - tail.size(), tail.size(), tail) == 0,
                   what + ": what followed the end mark is not kept after it");
        FUZZ_CHECK(hidden != 0, what + ": the hidden text is no longer told");
    } else {
        FUZZ_CHECK(hidden == 0, what + ": hidden text where there was none");
    }
    const std::vector<std::string> left = fuzz::other_files(fuzz::scratch_dir(), "purslog.dat");
    FUZZ_CHECK(left.empty(), what + ": left " + left.front());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
    if (size < 7) return 0;
    const std::string_view input(reinterpret_cast<const char*>(raw), size);
    std::size_t pos = 7;
    std::string parts[6];
    for (int i = 0; i < 6; ++i) {
        const std::size_t n = std::min<std::size_t>(raw[1 + i] % 32, size - pos);
        parts[i] = std::string(input.substr(pos, n));
        pos += n;
    }
    const ledger::RecordFields fields{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
    std::string before(input.substr(pos));
    const int mode = raw[0] & 3;
    if (mode == 2) before.insert(0, std::string(65536 - (raw[0] >> 2) % 8, 'h'));
    if (mode == 3) before += "\x1a" + std::string(70000, '\n');

    const std::string path = fuzz::scratch_path("purslog.dat");
    if (mode == 1) {
        fuzz::remove_file(path);
        before.clear();
    } else {
        fuzz::write_file(path, before);
    }
    check_append(path, before, fields, "the first");
    check_append(path, fuzz::read_file(path), fields, "a second");
    return 0;
}
