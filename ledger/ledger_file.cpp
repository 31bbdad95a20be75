#include "ledger/ledger_file.hpp"

#include <fcntl.h>

#include <cerrno>

namespace ledger {

namespace {

constexpr int kNewLedgerTries = 10;

std::string_view year_of(std::string_view today) { return today.substr(today.size() >= 4 ? today.size() - 4 : 0); }

// A ledger where none is: the header of a new one, put there only if no file came meanwhile.
IoResult create_new_ledger(const std::string& path, std::string_view today) {
    Replacement fresh;
    IoResult r = fresh.create(path);
    if (r.ok()) r = fresh.write(new_ledger_header(today));
    if (r.ok()) r = fresh.commit(nullptr, true);
    return r;
}

// The six header lines of the locked ledger into the replacement, each ended by CR LF, the
// year put into the first.
IoResult copy_header(int fd, std::string_view year, Replacement& out) {
    DosInput in(fd);
    DosLineReader lines(in, 0);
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

}  // namespace

IoResult append_record(const std::string& path, const RecordFields& fields, std::string_view today,
                       const KeepWaiting& keep_waiting) {
    const std::string header = new_ledger_header(today);
    return append_text(path, record_line(fields), AppendRule{header, kHeaderLines, {}}, keep_waiting);
}

IoResult start_new_year(const std::string& path, std::string_view today, const KeepWaiting& keep_waiting) {
    for (int attempt = 0; attempt < kNewLedgerTries; ++attempt) {
        Fd fd;
        struct stat st {};
        IoResult r = open_locked(path, O_RDWR, keep_waiting, fd, st);
        if (r.error == ENOENT) {
            if (IoResult links = check_links(path); !links.ok()) return links;
            r = create_new_ledger(path, today);
            if (r.error == EEXIST) continue;  // another program started one meanwhile
            return r;
        }
        if (!r.ok()) return r;

        const std::string real = real_path(path);
        sweep_replacements(real);
        Replacement next;
        r = next.create(real);
        if (r.ok()) r = copy_header(fd.get(), year_of(today), next);
        if (r.ok()) r = next.commit(&st);
        return r;
    }
    return {EEXIST};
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
    LedgerReader reader(path, 0);
    std::string_view line;
    while (reader.next(line)) {
    }
    return reader.hidden_from_line();
}

}  // namespace ledger
