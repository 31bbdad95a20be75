/*
 * Turns the lines of ledger files into dated records and hands those inside the asked period to
 * the caller's function. Record lines carry no year, so the year comes from the options or the
 * header and is followed through the file by watching the months. A file goes through add_views,
 * which lets common_lines take runs of regular lines from the reader's block and parses the others
 * one by one; both ways end in hand_on, and file_end sums up. Counts and the failed flag last over
 * several files, while year, latest month and bad lines start anew with each. The calendar
 * functions work on periods whose end is the first day outside.
 */
#include "ledger/dated_records.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dostext/utf8.hpp"

namespace ledger {

namespace {

// False for empty text, so a missing field is not taken for zero.
bool all_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// The caller has checked the digits with all_digits; the fields passed here have at most four, so
// the sum cannot overflow.
int number(std::string_view digits) {
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

std::string lines_count(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

// The width is fixed, so the fields can be cut out by position: "2024-3-5" has 8 characters and is
// refused. The day is checked against its own month, which refuses "2023-02-29" and accepts
// "2024-02-29".
std::optional<dos::Date> parse_iso_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
    if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
    const dos::Date date{number(y), number(m), number(d)};
    // The month is checked before days_in_month is asked about it on the next line.
    if (date.year < 1 || date.month < 1 || date.month > 12) return std::nullopt;
    if (date.day < 1 || date.day > days_in_month(date.month, date.year)) return std::nullopt;
    return date;
}

std::string iso_date(const dos::Date& d) {
    // Three ints of up to 11 characters, two dashes and the final null need 36 bytes at most, so
    // nothing is cut and the returned length stays inside the buffer.
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return std::string(text, static_cast<std::size_t>(n));
}

dos::Date day_before(dos::Date d) {
    if (--d.day == 0) {
        if (--d.month == 0) {
            d.month = 12;
            --d.year;
        }
        // Month and year must be settled first, as they decide the length: 2024-03-01 becomes day
        // 0 of March, then February 2024, then the 29th.
        d.day = days_in_month(d.month, d.year);
    }
    return d;
}

dos::Date day_after(dos::Date d) {
    if (++d.day > days_in_month(d.month, d.year)) {
        d.day = 1;
        if (++d.month > 12) {
            d.month = 1;
            ++d.year;
        }
    }
    return d;
}

dos::Date next_month(const dos::Date& d) {
    return d.month >= 12 ? dos::Date{d.year + 1, 1, 1} : dos::Date{d.year, d.month + 1, 1};
}

// Days since 0001-01-01, which is 0, so the difference of two results is the days between them.
// For 2024-03-05, the 2023 full years give 738885, January and February 60, and the day 4: 738949.
long day_number(const dos::Date& d) {
    // Days before the year, before the month, then the day's own.
    const long y = d.year - 1;
    long n = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < d.month; ++m) n += days_in_month(m, d.year);
    return n + d.day - 1;
}

// "2024" runs from 2024-01-01 to 2025-01-01 and "2024-02" from 2024-02-01 to 2024-03-01, the end
// not included. Where that end would fall after kLastYear the period is left without one.
std::optional<Period> parse_period(std::string_view text) {
    if (text.size() != 4 && text.size() != 7) return std::nullopt;
    const std::optional<int> year = parse_year(text.substr(0, 4));
    if (!year) return std::nullopt;
    if (text.size() == 4) {
        if (*year >= kLastYear) return Period{dos::Date{*year, 1, 1}, std::nullopt};
        return Period{dos::Date{*year, 1, 1}, dos::Date{*year + 1, 1, 1}};
    }
    const std::string_view month = text.substr(5, 2);
    if (text[4] != '-' || !all_digits(month) || number(month) < 1 || number(month) > 12) return std::nullopt;
    const dos::Date first{*year, number(month), 1};
    if (first.year >= kLastYear && first.month == 12) return Period{first, std::nullopt};
    return Period{first, next_month(first)};
}

// The shortest form that fits: a whole year, then a whole month, then the bounds. As the end is
// not included, 2024-02-10 to 2024-02-20 reads "2024-02-10 to 2024-02-19".
std::string period_text(const Period& p) {
    if (p.open()) return "all dates";
    if (p.begin && p.end && p.begin->day == 1) {
        if (p.begin->month == 1 && *p.end == dos::Date{p.begin->year + 1, 1, 1}) return year_field(p.begin->year);
        if (*p.end == next_month(*p.begin)) return iso_date(*p.begin).substr(0, 7);
    }
    // Begin can be read unchecked here because a period with neither bound has returned above.
    if (!p.end) return "from " + iso_date(*p.begin);
    // The last day of the period, which "to" includes.
    const dos::Date last = day_before(*p.end);
    if (!p.begin) return "until " + iso_date(last);
    return iso_date(*p.begin) + " to " + iso_date(last);
}

std::string date_error(std::string_view text) {
    return "invalid date '" + std::string(text) + "' (YYYY-MM-DD, such as 2024-03-05)";
}

std::optional<std::string> period_error(const Period& p) {
    // Equal bounds are an error too, since the end day is outside. A period with a bound missing
    // cannot be empty in this sense.
    if (!p.begin || !p.end || *p.begin < *p.end) return std::nullopt;
    return "the period is empty: --begin " + iso_date(*p.begin) + " is not before --end " + iso_date(*p.end);
}

// Expects month to be before latest_month. December to January or November to February is a new
// year; March to February or December to October is a late receipt.
StepBack step_back(int latest_month, int month) {
    return latest_month >= 11 && month <= 2 ? StepBack::new_year : StepBack::late_receipt;
}

std::string display_name(const std::string& file) { return file == "-" ? "(standard input)" : file; }

int open_input(const std::string& file) {
    if (file == "-") return 0;
    struct stat st {};
    // Looked at before opening, so that a device is not opened at all. A failed stat goes on to
    // open, whose errno then gives the reason.
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISDIR(st.st_mode)) {
        // Zero tells the caller that the kind of file was refused, not that a system call failed.
        errno = 0;
        return -1;
    }
    return ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

namespace {

// One file as DatedRecords::add reads it.
struct FileRun {
    explicit FileRun(std::string name) : name(std::move(name)) {}

    // The file's name and a line's number, as messages show them.
    std::string at(std::uint64_t line) const { return name + ":" + std::to_string(line); }

    std::string name;
    std::optional<int> year;  // of the records; none when neither the options nor the header give one
    // One object overwritten by record after record, so a taker must copy what it wants to keep.
    RecordView record;
    std::string amount;  // the record's amount when the line writes it otherwise
    std::string reason, warning;
    std::size_t bad = 0, records = 0, body_lines = 0;
    int latest_month = 0;  // the latest of the year so far; no record's at first
};

}  // namespace

struct DatedRecords::State {
    State(const ReadOptions& o, Voice v, Say say_line) : options(o), voice(v), say_line(std::move(say_line)) {}

    void say(std::string_view where, const std::string& text) {
        say_line(std::string(voice.program) + ": " + std::string(where) + ": " + text + "\n");
    }

    // A notice of the file's line: to the listener, or said.
    void notice(NoticeKind kind, const FileRun& f, std::uint64_t line, std::string text) {
        // A listener gets kind, file, line and bare text; the program name, the place and
        // "warning: " are added just for printed notices.
        if (hear) {
            hear(Notice{kind, f.name, line, std::move(text)});
            return;
        }
        say(f.at(line), (kind == NoticeKind::not_record ? "" : "warning: ") + text);
    }

    // Whether the record is dated after options.today (when it is given).
    bool after_today(const RecordView& r) const {
        if (!options.today) return false;
        return date_of(r) > *options.today;
    }

    // The record of the line, whose month comes before the latest one of its year so far.
    // A late receipt keeps its year; a new year is dated in the year after with
    // --wrap-year, else in the same one, said either way. Whether the line is still a
    // record; a year after the last one stops the run.
    bool month_went_back(std::string_view line, std::uint64_t number, FileRun& f) {
        const std::string from = month_name(f.latest_month), to = month_name(f.record.month);
        if (step_back(f.latest_month, f.record.month) == StepBack::late_receipt) {
            // The latest month is left alone: after March, a February receipt leaves it at 3, and
            // the next March record is in order.
            notice(NoticeKind::late_receipt, f, number,
                   "a late receipt (" + to + " after " + from + "): dated " + iso_date(date_of(f.record)) +
                       ", in the year of the records around it");
            return true;
        }
        // Lowered here because hand_on can only raise it. Left at 12, it would make the January
        // records that follow look like steps back again.
        f.latest_month = f.record.month;
        const std::string step = "the months go back from " + from + " to " + to + ", as at a new year";
        if (!options.wrap_year) {
            notice(NoticeKind::new_year, f, number,
                   step + "; this and later records are dated in " + std::to_string(*f.year) +
                       " all the same (--wrap-year dates them in " + std::to_string(*f.year + 1) + ")");
            return true;
        }
        if (*f.year >= kLastYear) {
            // Said directly even when there is a listener, since this ends the run and is no
            // notice about one line.
            say(f.at(number), step + "; --wrap-year would date this and later records after " +
                                  std::to_string(kLastYear) + ", the last year a date can have");
            failed = true;
            stop = true;
            return false;
        }
        ++*f.year;
        // The record was read with the old year, so the line is parsed again; a 29 February read
        // under 2024 has no place in 2025. The year stays advanced even if the line fails.
        const bool is_record = parse_record(line, *f.year, f.record, f.amount, f.reason, f.warning);
        notice(NoticeKind::new_year, f, number,
               step + "; this and later records are dated in " + std::to_string(*f.year));
        return is_record;
    }

    // The file's record, read from its line, handed on with what is said about it; false
    // when the taker stopped the run.
    bool hand_on(FileRun& f, std::uint64_t number, const DatedRecords::TakeView& take) {
        f.latest_month = std::max(f.latest_month, f.record.month);
        if (!f.warning.empty()) notice(NoticeKind::record_warning, f, number, dos::to_utf8(f.warning));
        if (after_today(f.record)) {
            notice(NoticeKind::after_today, f, number,
                   "dated " + iso_date(date_of(f.record)) + ", after today (" + iso_date(*options.today) + ")");
        }
        // Counted before the period is looked at, so records() includes those outside it, and
        // their warnings are given too.
        ++f.records;
        ++records;
        if (options.period.contains(f.record) && !take(f.record, number)) {
            failed = true;
            return false;
        }
        return true;
    }

    // The record lines in the shape the recorder gives them, as they lie in the reader's
    // block (common_record), up to any other line or a month that goes back, which the
    // line by line reading takes; false when the taker stopped the run.
    bool common_lines(LedgerReader& in, FileRun& f, const DatedRecords::TakeView& take) {
        std::string_view block = in.block();
        // This path sets no warning, and hand_on would otherwise repeat the one left by the last
        // parsed line.
        f.warning.clear();
        for (;;) {
            std::size_t length = 0;
            const std::size_t used = common_record(block, *f.year, f.record, length);
            // The line is not taken from the reader on this way out, so next() gives it again and
            // parse_record overwrites what was put in the record.
            if (used == 0 || f.record.month < f.latest_month) return true;
            // Taken before hand_on, so that the line number belongs to this record. The local view
            // must move by the same amount as the reader.
            in.take_line(length, used);
            block.remove_prefix(used);
            ++f.body_lines;
            if (!hand_on(f, in.line_number(), take)) return false;
        }
    }

    // What is said once the file is read; false when the run cannot go on.
    bool file_end(LedgerReader& in, const FileRun& f) {
        if (in.read_error() != 0) {
            say(f.name, std::strerror(in.read_error()));
            failed = true;
            return false;
        }
        if (const std::uint64_t hidden = in.hidden_from_line(); hidden != 0) {
            notice(NoticeKind::hidden_lines, f, hidden,
                   "the lines from here on follow an end mark (Ctrl-Z) and are not " + std::string(voice.done));
        }
        // With a listener the summaries are left out, and bad lines do not make the run fail here.
        if (hear) return true;
        // The run fails but goes on, so later files still have their bad lines reported.
        if (f.bad > 0 && !options.skip_bad) {
            say(f.name, lines_count(f.bad, "line is not a transaction", "lines are not transactions") + "; nothing " +
                            std::string(voice.done) + " (--skip-bad leaves them out)");
            failed = true;
            return true;
        }
        if (f.bad > 0) say(f.name, lines_count(f.bad, "line", "lines") + " left out");
        if (f.records == 0 && in.has_data()) no_transactions(in, f);
        return true;
    }

    // Why a file with data has no transactions.
    void no_transactions(LedgerReader& in, const FileRun& f) {
        const int header = in.header_lines();
        if (header < kHeaderLines) {
            say(f.name, "no transactions: " + lines_count(static_cast<std::size_t>(header), "line", "lines") +
                            ", where a ledger has six header lines before its records");
        } else if (f.body_lines > 0) {
            say(f.name, "no transactions after the six header lines");
        }
    }

    const ReadOptions options;
    Voice voice;
    Say say_line;
    Hear hear;
    bool failed = false;
    bool stop = false;  // the run cannot go on
    std::uint64_t records = 0;
};

DatedRecords::DatedRecords(const ReadOptions& options, Voice voice, Say say)
    : state_(std::make_unique<State>(options, voice, std::move(say))) {}

// Defined here because unique_ptr needs the complete State to delete it.
DatedRecords::~DatedRecords() = default;

void DatedRecords::cannot_open(const std::string& file, const std::string& reason) {
    state_->say(display_name(file), reason);
    state_->failed = true;
}

void DatedRecords::say(std::string_view where, const std::string& text) { state_->say(where, text); }

void DatedRecords::say(const std::string& text) {
    state_->say_line(std::string(state_->voice.program) + ": " + text + "\n");
}

// Notices given before this call are printed, so it belongs before the first add.
void DatedRecords::listen(Hear hear) { state_->hear = std::move(hear); }

bool DatedRecords::failed() const { return state_->failed; }
void DatedRecords::fail() { state_->failed = true; }
std::uint64_t DatedRecords::records() const { return state_->records; }

bool DatedRecords::add(LedgerReader& in, const std::string& file, const Take& take) {
    // Reused for the whole file: the taker's reference shows the next record after the next call.
    Record record;
    return add_views(in, file, [&](const RecordView& view, std::uint64_t line) {
        copy_record(view, record);
        return take(record, line);
    });
}

bool DatedRecords::add_views(LedgerReader& in, const std::string& file, const TakeView& take) {
    State& s = *state_;
    const ReadOptions& options = s.options;
    FileRun f(display_name(file));
    // The year in the options wins over the header's.
    f.year = options.year ? options.year : header_year(in.first_line());
    std::string_view line;
    for (;;) {
        // Tried again after each odd line, so one irregular line does not slow the rest. A true
        // result means that next() must look at what follows.
        if (f.year && !s.common_lines(in, f, take)) return false;
        if (!in.next(line)) break;
        ++f.body_lines;
        // The reader gave less than the full line. Tested before the blank check, so a long line
        // with a blank start is still reported.
        const bool cut = in.line_length() > line.size();
        if (!cut && blank_line(line)) continue;
        // Raised at the first line with content, so a file with nothing after its header needs no
        // year.
        if (!f.year) {
            s.say(f.at(1), dos::to_utf8("no year in characters 18-21 of the first header line \"" +
                                        std::string(in.first_line()) + "\"") +
                               "; give one with --year");
            s.failed = true;
            return false;
        }
        if (cut) {
            ++f.bad;
            s.notice(
                NoticeKind::not_record, f, in.line_number(),
                "not a transaction: " + std::to_string(in.line_length()) + " characters, longer than any record line");
            continue;
        }
        bool is_record = parse_record(line, *f.year, f.record, f.amount, f.reason, f.warning);
        if (is_record && f.latest_month > f.record.month) is_record = s.month_went_back(line, in.line_number(), f);
        // Must come before the test below, which would also report the line as no transaction.
        if (s.stop) return false;
        if (!is_record) {
            ++f.bad;
            s.notice(NoticeKind::not_record, f, in.line_number(), "not a transaction: " + dos::to_utf8(f.reason));
            continue;
        }
        if (!s.hand_on(f, in.line_number(), take)) return false;
    }
    return s.file_end(in, f);
}

}  // namespace ledger
