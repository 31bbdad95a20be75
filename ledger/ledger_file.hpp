// The ledger purslog.dat as a file: appending a record line, the new-year rewrite, and
// reading it back line by line (the header, the record lines, the lines an end mark hides).
// The recorder's listing and form and the exporter all read it through LedgerReader, so that
// they agree on every line. record.hpp says what the lines hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/file_safety.hpp"
#include "ledger/record.hpp"

namespace ledger {

// Adds the record line at the end of the data, under the file's lock (see append_text). A
// ledger that is missing, empty or empty up to its first end mark first gets the six header
// lines of a new ledger with the given year, today's; one of fewer than six lines
// gets empty lines up to six, so that the record is where the readers find records.
// Synced before it returns.
IoResult append_record(const std::string& path, const RecordFields& fields, int year,
                       const KeepWaiting& keep_waiting = {});

// The record lines appended as append_record appends one, all in one append under one lock,
// synced once.
IoResult append_records(const std::string& path, const std::vector<RecordFields>& records, int year,
                        const KeepWaiting& keep_waiting = {});

// What taking back the last transaction did.
struct TakeBack {
    enum class Outcome {
        taken,              // the line is in the undo file and out of the ledger
        no_transaction,     // nothing but blank lines follows the header
        not_a_transaction,  // the last line that is not blank is no record line: reason says why
        failed,             // result says why; the ledger is as it was
    };
    Outcome outcome = Outcome::failed;
    IoResult result;
    std::string line;  // the last line that is not blank, without its line end
    std::uint64_t line_number = 0;
    std::string reason;
    bool kept = false;  // the undo file holds the line
};

// Takes the ledger's last record line back: under the ledger's lock, the last line of the
// data that is not blank, when it is a record line, is appended (with CR LF) to the undo
// file and synced there; then it goes out of the ledger by the new year's replacement (in
// place when a replacement could not keep the owner), every other byte kept, those after
// an end mark too. A run killed at any moment leaves the ledger with all its lines or all
// but that one, and the undo file holds it whenever the ledger lost it. year is the year to
// read the line's date in when the header holds none. With look_only, nothing is written:
// the outcome is what taking back would do.
TakeBack take_back_last(const std::string& path, const std::string& undo_path, int year,
                        const KeepWaiting& keep_waiting = {}, bool look_only = false);

// The undo file beside the ledger at path: "purslog-undo.dat" for "purslog.dat".
std::string undo_name(const std::string& path);

// What a new year did with last year's ledger.
struct NewYearResult {
    IoResult result;  // ok once the ledger holds the new year
    // The file the old ledger was kept in, "" when it held nothing to keep; when
    // archive_failed, the name it was to get (the ledger is then as it was).
    std::string archive;
    bool archive_failed = false;
    bool ok() const { return result.ok(); }
};

// Cuts the ledger back to its six header lines, each ended by CR LF, and writes the year
// (today's) into characters 18 to 21 of the first; lines of any length are copied, not held.
// Missing lines are written empty; a missing ledger starts as a new one. Under the same lock
// as the append, by a replacement that keeps the owner, group and mode. The old file stays
// whole when this fails; a ledger the user may not write to is left alone.
// Before the cut, when anything follows the header lines (record lines, text after an end
// mark), the whole old file is copied byte for byte, with its owner, group and mode, into a
// new file beside it (see archive_name), synced with its directory; when that copy cannot
// be made, the new year does not happen.
NewYearResult start_new_year(const std::string& path, int year, const KeepWaiting& keep_waiting = {});

// The name of the copy of last year's ledger at path whose first header line begins with
// first_line: in the same directory, the ledger's name with "-" and the four characters of
// its header year (characters 18 to 21) before the extension ("purslog-2026.dat"), or
// "-noyear" when they are no year. A name already taken is followed by number 2, 3, ...
// ("purslog-2026-2.dat").
std::string archive_name(const std::string& path, std::string_view first_line, int number = 1);

// The new year's copies of the ledger at path that hold the year (by their names, as
// archive_name gives them): "purslog-2025.dat", then "purslog-2025-2.dat" and on while they
// are there. Those that exist as regular files, in that order.
std::vector<std::string> year_copies(const std::string& path, int year);

// A ledger read front to back: the six header lines (the first kept, at most keep bytes),
// then the record lines with their numbers. A missing or unreadable ledger reads as empty;
// a FIFO, device or socket is refused (opened() says so) and reads as empty.
class LedgerReader {
public:
    static constexpr std::size_t kKeepDefault = 4096;

    explicit LedgerReader(const std::string& path, std::size_t keep = kKeepDefault);
    // Reads a descriptor that is already open (standard input, say); it is not closed.
    LedgerReader(int fd, std::size_t keep);
    explicit LedgerReader(std::string_view bytes, std::size_t keep = kKeepDefault);
    LedgerReader(const LedgerReader&) = delete;
    LedgerReader& operator=(const LedgerReader&) = delete;

    const IoResult& opened() const { return opened_; }
    // The first header line (its first keep bytes); header_lines() how many of the six the
    // data had. Read at the first call of either or of next().
    std::string_view first_line();
    int header_lines();
    // The next record line (line 7 on); false at the end of the data.
    bool next(std::string_view& line);
    // The record lines as they lie in the reader's block, for reading them there: the
    // unread bytes when the next record line starts there, else empty; take_line() then
    // takes one (see dos::DosLineReader).
    std::string_view block() {
        read_header();
        return lines_.block();
    }
    void take_line(std::size_t length, std::size_t used) { lines_.take_line(length, used); }
    std::uint64_t line_number() const { return lines_.line_number(); }
    std::uint64_t line_length() const { return lines_.line_length(); }
    // Once next() gave false: the number of the line on which an end mark stands when text
    // follows it (hidden from every reader), else 0.
    std::uint64_t hidden_from_line() { return lines_.hidden_from_line(); }
    // Whether any byte came before the end of the data.
    bool has_data() const { return input_.data_offset() > 0; }
    int read_error() const { return input_.read_error(); }

private:
    void read_header();

    Fd fd_;
    IoResult opened_;
    dos::DosInput input_;
    dos::DosLineReader lines_;
    std::size_t keep_;
    bool header_read_ = false;
    int header_lines_ = 0;
    std::string first_;
};

// The line number from which a ledger's lines follow an end mark, 0 when none do. It reads
// the whole file; where its data ends is remembered for the next append (remember_data_end).
std::uint64_t hidden_from_line(const std::string& path);

}  // namespace ledger
