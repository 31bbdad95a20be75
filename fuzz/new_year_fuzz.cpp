// ledger::start_new_year on whatever the ledger held: the file must become exactly its six
// header lines as the reader takes them (missing ones empty), each ended by CR LF, with
// the year of today written over characters 18 to 21 of the first as far as it reaches; a
// missing ledger becomes a new one. The old content is kept whole in a new file beside it
// (when there was any). Its mode stays; the temporary files of an earlier run
// that was killed are swept away (beside a missing ledger by the next new year) and no new
// one is left; a record appended then is the first record line, and the next new year
// gives the same six lines.
//
// Input: byte 0 picks the ledger (bits 0-1: 0 the bytes, 1 none, 2 the bytes after a first
// line of 64 KiB and a little, so that the year and the line ends straddle a block end;
// bit 2: a killed run's temporary file lies beside it); bytes 1-4 are the year's digits
// (mod 10); the rest is the ledger.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "ledger/ledger_file.hpp"
#include "ledger/record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
    if (size < 5) return 0;
    const std::string_view input(reinterpret_cast<const char*>(raw), size);
    std::string year;
    for (int i = 1; i <= 4; ++i) year += static_cast<char>('0' + raw[i] % 10);
    const int this_year = std::stoi(year);
    std::string before(input.substr(5));
    const int mode = raw[0] & 3;
    if (mode == 2) before.insert(0, std::string(65536 + (raw[0] >> 3) % 24 - 21, 'c'));

    const std::string path = fuzz::scratch_path("purslog.dat");
    if (mode == 1) {
        fuzz::remove_file(path);
    } else {
        fuzz::write_file(path, before);
        ::chmod(path.c_str(), 0640);
    }
    if (raw[0] & 4) fuzz::write_file(path + ".tmpAb12Cd", "half of a killed run's rewrite");

    const ledger::NewYearResult r = ledger::start_new_year(path, this_year);
    FUZZ_CHECK(r.ok(), "the new year failed: " + r.result.message());
    const std::string after = fuzz::read_file(path);
    if (!r.archive.empty()) {
        FUZZ_CHECK(mode != 1 && fuzz::read_file(r.archive) == before, "last year's copy is not the old ledger");
        fuzz::remove_file(r.archive);
    }

    std::string want;
    if (mode == 1) {
        want = ledger::new_ledger_header(this_year);
    } else {
        std::vector<std::string> lines = fuzz::dos_lines(before);
        lines.resize(6);
        for (std::size_t i = 17; i < 21 && i < lines[0].size(); ++i) lines[0][i] = year[i - 17];
        for (const std::string& line : lines) want += line + "\r\n";
        struct stat st {};
        FUZZ_CHECK(::stat(path.c_str(), &st) == 0 && (st.st_mode & 07777) == 0640, "the mode changed");
    }
    FUZZ_CHECK(after == want, "the new year of " + fuzz::show(before.substr(0, 300)) + " gave " +
                                  fuzz::show(after.substr(0, 300)) + ", want " + fuzz::show(want.substr(0, 300)));
    // Beside a missing ledger nothing is swept (there is no lock to hold); the next new year
    // sweeps.
    std::vector<std::string> left = fuzz::other_files(fuzz::scratch_dir(), "purslog.dat");
    if (mode != 1) FUZZ_CHECK(left.empty(), "left " + (left.empty() ? std::string() : left.front()));

    // The ledger is six lines now: the next record is the first record line.
    const ledger::RecordFields fields{" Mar",
                                      "   5",
                                      "          47.50",
                                      ledger::text_field("Postmaster", 27),
                                      ledger::text_field("stamps", 15),
                                      ledger::text_field("office", 15)};
    FUZZ_CHECK(ledger::append_record(path, fields, this_year).ok(), "the append after the new year failed");
    ledger::LedgerReader reader(path, 4096);
    std::string_view line;
    FUZZ_CHECK(
        reader.next(line) && reader.line_number() == 7 && std::string(line) + "\r\n" == ledger::record_line(fields),
        "the record after the new year is not line 7");
    FUZZ_CHECK(!reader.next(line), "more than one record after the new year");

    // The next new year gives the same six lines again.
    const ledger::NewYearResult second = ledger::start_new_year(path, this_year);
    FUZZ_CHECK(second.ok(), "the second new year failed");
    if (!second.archive.empty()) fuzz::remove_file(second.archive);
    FUZZ_CHECK(fuzz::read_file(path) == want,
               "the second new year gave " + fuzz::show(fuzz::read_file(path).substr(0, 300)));
    left = fuzz::other_files(fuzz::scratch_dir(), "purslog.dat");
    FUZZ_CHECK(left.empty(), "left after the second new year: " + (left.empty() ? std::string() : left.front()));
    return 0;
}
