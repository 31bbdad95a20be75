#include "ledger/ledger_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ledger {

namespace {

constexpr int kNewLedgerTries = 10;

// A ledger where none is: the header of a new one, put there only if no file came meanwhile.
IoResult create_new_ledger(const std::string& path, int year) {
    Replacement fresh;
    IoResult r = fresh.create(path);
    if (r.ok()) r = fresh.write(new_ledger_header(year));
    if (r.ok()) r = fresh.commit(nullptr, true);
    return r;
}

// What the new year reads of the old ledger first: the start of its first line (enough for
// the year) and whether anything follows the six header lines that the cut would drop.
struct OldLedger {
    std::string first;
    bool more = false;
};

IoResult read_old_ledger(int fd, OldLedger& old) {
    dos::DosInput in(fd);
    dos::DosLineReader lines(in, kYearColumn + 3);
    std::string_view line;
    for (int i = 0; i < kHeaderLines && lines.next(line); ++i) {
        if (i == 0) old.first.assign(line);
    }
    bool complete = false;
    old.more = lines.next_piece(line, complete) || (in.ended_at_mark() && in.text_after_mark());
    if (in.read_error() != 0) return {in.read_error()};
    if (::lseek(fd, 0, SEEK_SET) != 0) return {errno};
    return {};
}

// The six header lines of the ledger read from fd (from where it stands) into out (a
// Replacement or an InPlaceRewrite), each ended by CR LF, the year put into the first.
template <typename Out>
IoResult copy_header(int fd, std::string_view year, Out& out) {
    dos::DosInput in(fd);
    dos::DosLineReader lines(in, 0);
    std::string first;
    for (int i = 0; i < kHeaderLines; ++i) {
        std::size_t column = 1;
        std::string_view piece;
        bool complete = false;
        while (!complete && lines.next_piece(piece, complete)) {
            IoResult r;
            if (i == 0) {
                first.assign(piece);
                put_year(first, column, year);
                column += piece.size();
                r = out.write(first);
            } else {
                r = out.write(piece);
            }
            if (!r.ok()) return r;
        }
        if (IoResult r = out.write("\r\n"); !r.ok()) return r;
    }
    if (in.read_error() != 0) return {in.read_error()};
    return {};
}

// The ledger as its archive is named: the path as given, or the file a link at it leads to.
std::string named_path(const std::string& path, const std::string& real) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? real : path;
}

// The whole of the locked ledger, byte for byte, in a new file under the first free archive
// name. Its temporary name is the ledger's own, so that a killed run's is swept with them.
IoResult keep_old_ledger(int fd, const struct stat& st, const std::string& real, const std::string& named,
                         const std::string& first, std::string& archive) {
    archive = archive_name(named, first);
    Replacement copy;
    IoResult r = copy.create(real);
    if (r.ok()) r = copy.copy_from(fd, 0, static_cast<std::uint64_t>(st.st_size));
    if (r.ok())
        r = copy.commit_new(
            &st, [&](int n) { return archive_name(named, first, n); }, archive);
    return r;
}

// The locked ledger cut back to its header: by a replacement, or in place when a
// replacement could not keep its owner (a ledger that a group shares).
IoResult cut_to_header(int fd, const struct stat& st, const std::string& real, std::string_view year) {
    if (may_give_owner(st)) {
        Replacement next;
        IoResult r = next.create(real);
        if (r.ok()) r = copy_header(fd, year, next);
        if (r.ok()) r = next.commit(&st);
        return r;
    }
    InPlaceRewrite change;
    IoResult r = change.begin(real, fd, st, 0);
    if (r.ok() && ::lseek(change.old_fd(), static_cast<off_t>(change.old_offset()), SEEK_SET) < 0) r = {errno};
    if (r.ok()) r = copy_header(change.old_fd(), year, change);
    if (r.ok()) r = change.commit();
    return r;
}

// The path with "-" and the tag before the name's extension: "purslog-undo.dat".
std::string tagged_name(const std::string& path, std::string_view tag) {
    const std::size_t slash = path.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= base) dot = path.size();  // ".name" has no extension
    return path.substr(0, dot) + "-" + std::string(tag) + path.substr(dot);
}

// The last line of the data that is not blank, as taking it back needs it: where its bytes
// and line end lie, and the start of the first line for the header's year.
struct LastLine {
    std::uint64_t number = 0;          // 0 when every line is blank
    std::uint64_t begin = 0, end = 0;  // the line and its line end: bytes [begin, end)
    std::string text;                  // at most LedgerReader::kKeepDefault bytes of it
    bool cut = false;                  // the line is longer than text
    std::string first;                 // the first line, up to the header's year
};

// Reads the data of the file at fd from its start to its first end mark.
class LastLineScan {
public:
    explicit LastLineScan(LastLine& last) : last_(last) {}

    void feed(std::string_view window, std::uint64_t offset) {
        for (std::size_t i = 0; i < window.size(); ++i) {
            const char c = window[i];
            if (after_cr_) {
                after_cr_ = false;
                if (c == '\n') {
                    if (last_.number == number_ - 1) last_.end = offset + i + 1;
                    begin_ = offset + i + 1;
                    continue;
                }
            }
            if (c == '\r' || c == '\n') {
                end_line(offset + i + 1);
                after_cr_ = c == '\r';
            } else if (line_.size() < LedgerReader::kKeepDefault) {
                line_ += c;
            } else {
                cut_ = true;
            }
        }
    }
    // The data ends at offset: a last line without a line end counts.
    void finish(std::uint64_t offset) {
        if (!line_.empty() || cut_) end_line(offset);
    }

private:
    void end_line(std::uint64_t end) {
        if (number_ == 1) last_.first = line_.substr(0, kYearColumn + 3);
        if (!blank_line(line_) || cut_) {
            last_.number = number_;
            last_.begin = begin_;
            last_.end = end;
            last_.text = line_;
            last_.cut = cut_;
        }
        ++number_;
        begin_ = end;
        line_.clear();
        cut_ = false;
    }

    LastLine& last_;
    std::uint64_t number_ = 1, begin_ = 0;
    std::string line_;
    bool cut_ = false, after_cr_ = false;
};

IoResult find_last_line(int fd, LastLine& last) {
    dos::DosInput in(fd);
    LastLineScan scan(last);
    for (std::string_view w = in.window(); !w.empty(); w = in.window()) {
        scan.feed(w, in.data_offset());
        in.consume(w.size());
    }
    if (in.read_error() != 0) return {in.read_error()};
    scan.finish(in.data_offset());
    return {};
}

}  // namespace

IoResult append_records(const std::string& path, const std::vector<RecordFields>& records, int year,
                        const KeepWaiting& keep_waiting) {
    if (records.empty()) return {};
    std::string lines;
    for (const RecordFields& fields : records) lines += record_line(fields);
    return append_text(path, lines, AppendRule{new_ledger_header(year), kHeaderLines, {}}, keep_waiting);
}

TakeBack take_back_last(const std::string& path, const std::string& undo_path, int year,
                        const KeepWaiting& keep_waiting, bool look_only) {
    TakeBack out;
    Fd fd;
    struct stat st {};
    out.result = open_locked(path, O_RDWR, keep_waiting, fd, st);
    if (!out.result.ok()) return out;
    LastLine last;
    out.result = find_last_line(fd.get(), last);
    if (!out.result.ok()) return out;
    if (last.number <= static_cast<std::uint64_t>(kHeaderLines)) {
        out.outcome = TakeBack::Outcome::no_transaction;
        return out;
    }
    out.line = last.text;
    out.line_number = last.number;
    std::string warning;
    Record record;
    const bool is_record =
        !last.cut && parse_record(last.text, header_year(last.first).value_or(year), record, out.reason, warning);
    if (last.cut) out.reason = "it is longer than any record line";
    if (!is_record) {
        out.outcome = TakeBack::Outcome::not_a_transaction;
        return out;
    }
    if (look_only) {
        out.outcome = TakeBack::Outcome::taken;
        return out;
    }
    // Kept, synced, before the ledger loses it.
    out.result = append_text(undo_path, last.text + "\r\n", AppendRule{}, keep_waiting);
    if (!out.result.ok()) return out;
    out.kept = true;
    out.result = splice(real_path(path), fd.get(), st, last.begin, last.end, {});
    if (out.result.ok()) out.outcome = TakeBack::Outcome::taken;
    return out;
}

IoResult append_record(const std::string& path, const RecordFields& fields, int year, const KeepWaiting& keep_waiting) {
    const std::string header = new_ledger_header(year);
    return append_text(path, record_line(fields), AppendRule{header, kHeaderLines, {}}, keep_waiting);
}

NewYearResult start_new_year(const std::string& path, int year, const KeepWaiting& keep_waiting) {
    NewYearResult out;
    for (int attempt = 0; attempt < kNewLedgerTries; ++attempt) {
        Fd fd;
        struct stat st {};
        IoResult r = open_locked(path, O_RDWR, keep_waiting, fd, st);
        if (r.error == ENOENT) {
            if (IoResult links = check_links(path); !links.ok()) {
                out.result = links;
                return out;
            }
            r = create_new_ledger(link_target(path), year);
            if (r.error == EEXIST) continue;  // another program started one meanwhile
            out.result = r;
            return out;
        }
        if (!r.ok()) {
            out.result = r;
            return out;
        }

        const std::string real = real_path(path);
        // Last year is kept, complete and synced, before the ledger is cut.
        OldLedger old;
        r = read_old_ledger(fd.get(), old);
        if (r.ok() && old.more) {
            r = keep_old_ledger(fd.get(), st, real, named_path(path, real), old.first, out.archive);
            out.archive_failed = !r.ok();
        }
        if (r.ok()) r = cut_to_header(fd.get(), st, real, year_field(year));
        out.result = r;
        return out;
    }
    out.result = {EEXIST};
    return out;
}

std::string archive_name(const std::string& path, std::string_view first_line, int number) {
    std::string tag = header_year(first_line) ? std::string(first_line.substr(kYearColumn - 1, 4)) : "noyear";
    if (number > 1) tag += "-" + std::to_string(number);
    return tagged_name(path, tag);
}

std::string undo_name(const std::string& path) { return tagged_name(path, "undo"); }

std::vector<std::string> year_copies(const std::string& path, int year) {
    const std::string first_line = std::string(kYearColumn - 1, ' ') + year_field(year);
    std::vector<std::string> copies;
    for (int n = 1;; ++n) {
        const std::string name = archive_name(path, first_line, n);
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0) break;
        if (S_ISREG(st.st_mode)) copies.push_back(name);
    }
    return copies;
}

LedgerReader::LedgerReader(const std::string& path, std::size_t keep)
    : opened_(open_for_reading(path, fd_)), input_(fd_.get()), lines_(input_, keep), keep_(keep) {}

LedgerReader::LedgerReader(int fd, std::size_t keep) : input_(fd), lines_(input_, keep), keep_(keep) {}

LedgerReader::LedgerReader(std::string_view bytes, std::size_t keep)
    : input_(bytes), lines_(input_, keep), keep_(keep) {}

void LedgerReader::read_header() {
    if (header_read_) return;
    header_read_ = true;
    std::string_view line;
    while (header_lines_ < kHeaderLines && lines_.next(line)) {
        if (header_lines_ == 0) first_.assign(line.substr(0, keep_));
        ++header_lines_;
    }
}

std::string_view LedgerReader::first_line() {
    read_header();
    return first_;
}

int LedgerReader::header_lines() {
    read_header();
    return header_lines_;
}

bool LedgerReader::next(std::string_view& line) {
    read_header();
    return lines_.next(line);
}

std::uint64_t hidden_from_line(const std::string& path) {
    Fd fd;
    struct stat st {};
    if (!open_for_reading(path, fd).ok() || !fd || ::fstat(fd.get(), &st) != 0) return 0;
    DataEnd end;
    if (!read_data_end(fd.get(), end).ok()) return 0;
    // The next save finds the end of the data without reading it again. A change made
    // during the read gave the file another status than st, which then matches no more.
    remember_data_end(st, end);
    if (!end.text_after) return 0;
    // Rare: text is hidden, and its line is counted as every reader counts lines.
    LedgerReader reader(path, 0);
    std::string_view line;
    while (reader.next(line)) {
    }
    return reader.hidden_from_line();
}

}  // namespace ledger
