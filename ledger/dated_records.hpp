// The records of several ledgers, read one file after the other, each dated by its own
// header year (or the year the command line gives), with what the tools say about them on
// the way: lines that are not records, months that go back in file order, records dated
// after today, text after an end mark. pursexport and pursreport both read their files
// through it, so that they agree on every record and every message; the period chooses
// which records they are handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dostext/date.hpp"
#include "ledger/ledger_file.hpp"
#include "ledger/record.hpp"

namespace ledger {

// The longest line taken for a record; a longer one is reported as none.
constexpr std::size_t kLongestLine = 65536;

// ---- dates and periods as the command lines give them ----

// "2024-03-05": a date of the calendar, years 0001 to 9999.
std::optional<dos::Date> parse_iso_date(std::string_view text);
// The date in that form.
std::string iso_date(const dos::Date& d);
// The record's date.
inline dos::Date date_of(const Record& r) { return dos::Date{r.year, r.month, r.day}; }
inline dos::Date date_of(const RecordView& r) { return dos::Date{r.year, r.month, r.day}; }
// The days before and after the date, across months and years.
dos::Date day_before(dos::Date d);
dos::Date day_after(dos::Date d);
// The first day of the month after the date's.
dos::Date next_month(const dos::Date& d);
// Days from 0001-01-01 (day 0); for counting and for comparing dates.
long day_number(const dos::Date& d);

// The days from begin up to, not including, end (as hledger means a period); a side not
// given is open.
struct Period {
    std::optional<dos::Date> begin, end;

    bool contains(const dos::Date& d) const {
        if (begin && d < *begin) return false;
        return !end || d < *end;
    }
    bool contains(const Record& r) const { return contains(date_of(r)); }
    bool contains(const RecordView& r) const { return contains(date_of(r)); }
    bool open() const { return !begin && !end; }
};

// "2024" (the year) or "2024-03" (the month).
std::optional<Period> parse_period(std::string_view text);
// The period as the command line would give it: "2024", "2024-03", "2024-03-05 to
// 2024-04-01" (the day before the end: "to" includes it), "from 2024-03-05", "until ...".
std::string period_text(const Period& p);

// What is wrong with a date the command line gives: "invalid date 'x' (YYYY-MM-DD, ...)".
std::string date_error(std::string_view text);
// What is wrong with a period whose begin is not before its end; none when nothing is.
std::optional<std::string> period_error(const Period& p);

// ---- reading ----

struct ReadOptions {
    std::optional<int> year;         // of every file's records; by default its header's
    bool wrap_year = false;          // a month before the one of the record above starts the next year
    bool skip_bad = false;           // lines that are not records are left out, not a failure
    std::optional<dos::Date> today;  // none: no check for records dated after it
    Period period;                   // the records handed on; all by default
};

// ---- months that go back in file order ----

// A record whose month comes before the latest one of its year so far: from November or
// December back to January or February, the next year begun in the same file; any other
// step back, a receipt entered late, which stays in the year of the records around it.
enum class StepBack { new_year, late_receipt };
StepBack step_back(int latest_month, int month);

// What the reading finds worth saying about a line of a file. By default each is said as
// a message ("program: file:line: [warning: ]text"); a listener takes them instead.
enum class NoticeKind {
    not_record,      // the line is no transaction (text: why)
    record_warning,  // a transaction, with a column worth a look
    new_year,        // StepBack::new_year
    late_receipt,    // StepBack::late_receipt
    after_today,     // dated after ReadOptions::today
    hidden_lines,    // the lines from here on follow an end mark
};
struct Notice {
    NoticeKind kind;
    std::string_view file;  // as messages show it
    std::uint64_t line;
    std::string text;  // UTF-8, without "warning: "
};
using Hear = std::function<void(const Notice&)>;

// How messages name the program and what it does with the records ("pursexport",
// "exported").
struct Voice {
    std::string_view program;
    std::string_view done;
};

// A message as it comes: one line in UTF-8 with its "\n".
using Say = std::function<void(const std::string&)>;

// The file's name as messages show it: "(standard input)" for "-".
std::string display_name(const std::string& file);

// The file opened for reading, or standard input (0) for "-"; -1 with errno set, errno 0
// when it is there but is a device or a socket (refused rather than read forever).
int open_input(const std::string& file);

class DatedRecords {
public:
    // The record, in the period, and its line number; false stops the run (it has failed:
    // the taker says why).
    using Take = std::function<bool(const Record&, std::uint64_t line)>;
    // The same as a view of the line, valid during the call.
    using TakeView = std::function<bool(const RecordView&, std::uint64_t line)>;

    DatedRecords(const ReadOptions& options, Voice voice, Say say);
    ~DatedRecords();
    DatedRecords(const DatedRecords&) = delete;
    DatedRecords& operator=(const DatedRecords&) = delete;

    // One file's records, handed to take; false when the run cannot go on (no year to date
    // them, a read error, the taker said stop): then the run has failed.
    bool add(LedgerReader& in, const std::string& file, const Take& take);
    bool add_views(LedgerReader& in, const std::string& file, const TakeView& take);
    // Says so for a file that could not be opened; the run has failed.
    void cannot_open(const std::string& file, const std::string& reason);
    // "program: where: text" as a message.
    void say(std::string_view where, const std::string& text);
    // "program: text" as a message.
    void say(const std::string& text);
    // From now on every Notice goes to hear and is not said; neither are the counts said
    // at a file's end of the lines that are no transactions, nor that a file has none.
    void listen(Hear hear);

    // Whether the run has failed: a file could not be read, or (without skip_bad) had lines
    // that are not records.
    bool failed() const;
    void fail();
    // The records read so far, in the period and outside it.
    std::uint64_t records() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace ledger
