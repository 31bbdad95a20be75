// pursadd's batch: adder::read_batch with any separator --separator takes, then its entries
// worked out by an adder::Planner as pursadd works them out. The reader must account for
// every line that is neither blank nor a "#" line, by its number, with either an entry
// (five answers that are the line's text between its separators) or a problem, never both
// and never neither, in line order. The planner must give each entry a transaction or
// problems on that entry's line, never both; every transaction's record line must read back
// as a record without a reason or a warning and hold no byte that would break the ledger's
// lines, and every code it defines must be one the abbreviations file can store.
//
// Input: byte 0 picks the separator (bits 0-6, an ASCII character; 0, LF and CR, which the
// command line refuses, stand for a tab) and the abbreviations file (bit 7: a small one,
// else none); the rest is the batch.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "adder/add.hpp"
#include "adder/batch.hpp"
#include "ledger/abbreviations.hpp"
#include "ledger/record.hpp"

namespace {

constexpr dos::Date kToday{1992, 3, 5};
constexpr int kYear = 1992;

// Codes of each field, a quoted one with a comma, one whose text runs over two lines and
// one longer than its field.
constexpr std::string_view kAbbreviations =
    "p p Postmaster\r\ni s stamps\r\nc o office\r\n\"p q Quill, Ink & Co\"\r\n\"i n two\r\nlines\"\r\n"
    "c l a category far longer than its field\r\np z\r\n";

const std::string& abbreviations_file() {
    static const std::string path = [] {
        std::string p = fuzz::scratch_path("purslog.brf");
        fuzz::write_file(p, kAbbreviations);
        return p;
    }();
    return path;
}

char separator_of(std::uint8_t byte) {
    const char c = static_cast<char>(byte & 0x7F);
    return c == '\0' || c == '\n' || c == '\r' ? '\t' : c;
}

// The lines as the batch's rule has them: split at LF, one CR before it dropped, a last
// line without LF counted; with whether each is passed over.
struct Line {
    std::string_view text;
    bool passed_over = false;
};

std::vector<Line> batch_lines(std::string_view data) {
    std::vector<Line> lines;
    std::size_t from = 0;
    while (from < data.size()) {
        std::size_t end = data.find('\n', from);
        if (end == std::string_view::npos) end = data.size();
        std::string_view text = data.substr(from, end - from);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        std::size_t first = 0;
        while (first < text.size() && text[first] == ' ') ++first;
        lines.push_back({text, first == text.size() || text[first] == '#'});
        from = end + 1;
    }
    return lines;
}

std::string joined(const adder::Entry& e, char separator) {
    std::string out;
    for (std::size_t i = 0; i < e.answers.size(); ++i) out += (i == 0 ? "" : std::string(1, separator)) + e.answers[i];
    return out;
}

// Where a check failed: the separator, the start of the batch, the line.
struct Place {
    std::string_view data;
    char separator;
    std::uint64_t number = 0;
    std::string_view line;

    std::string shown() const {
        return "separator " + fuzz::show(std::string(1, separator)) + ", batch " + fuzz::show(data.substr(0, 300)) +
               (number == 0 ? "" : ": line " + std::to_string(number) + " " + fuzz::show(line));
    }
};

// A line the reader gave an entry for: five answers that, joined by the separator, are the line.
void check_entry(const Place& at, const adder::Entry& e) {
    for (const std::string& a : e.answers) {
        FUZZ_CHECK(a.find(at.separator) == std::string::npos && a.find('\n') == std::string::npos,
                   at.shown() + ": the answer " + fuzz::show(a) + " holds the separator or LF");
    }
    FUZZ_CHECK(joined(e, at.separator) == at.line,
               at.shown() + ": the answers, joined, are " + fuzz::show(joined(e, at.separator)));
}

// A line the reader found wrong: it has not five answers, and the problem says how many.
void check_problem(const Place& at, const adder::Problem& p) {
    std::size_t separators = 0;
    for (char c : at.line) separators += c == at.separator ? 1 : 0;
    const std::string count = std::to_string(separators + 1) + " answer";
    FUZZ_CHECK(separators != answers::kQuestionCount - 1 && p.why.compare(0, count.size(), count) == 0,
               at.shown() + ": the problem " + fuzz::show(p.why));
}

// One line with the entry and the problem the reader gave for it (nullptr for none).
void check_line(const Place& at, bool passed_over, const adder::Entry* e, const adder::Problem* p) {
    if (passed_over) {
        FUZZ_CHECK(e == nullptr && p == nullptr, at.shown() + ": a line passed over gives an entry or a problem");
        return;
    }
    FUZZ_CHECK((e != nullptr) != (p != nullptr),
               at.shown() + (e != nullptr ? ": both an entry and a problem" : ": neither an entry nor a problem"));
    if (e != nullptr) {
        check_entry(at, *e);
    } else {
        check_problem(at, *p);
    }
}

void check_reader(std::string_view data, char separator, const adder::Batch& batch) {
    const std::vector<Line> lines = batch_lines(data);
    std::size_t entry = 0, problem = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Place at{data, separator, i + 1, lines[i].text};
        const adder::Entry* e =
            entry < batch.entries.size() && batch.entries[entry].line == at.number ? &batch.entries[entry++] : nullptr;
        const adder::Problem* p = problem < batch.problems.size() && batch.problems[problem].line == at.number
                                      ? &batch.problems[problem++]
                                      : nullptr;
        check_line(at, lines[i].passed_over, e, p);
    }
    const Place whole{data, separator, 0, ""};
    FUZZ_CHECK(entry == batch.entries.size() && problem == batch.problems.size(),
               whole.shown() + ": entries or problems out of line order, or for lines the batch does not have");
}

bool breaks_lines(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0\x1a", 4)) != s.npos; }

// A transaction planned: its record line as the ledger will hold it reads back as a record,
// without a reason or a warning, and keeps the ledger's lines whole.
void check_record_line(const answers::Transaction& t) {
    const std::string line = ledger::record_line(t.fields);
    FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0, fuzz::show(line));
    const std::string_view stored(line.data(), line.size() - 2);
    FUZZ_CHECK(!breaks_lines(stored), "the record line " + fuzz::show(stored) + " breaks the ledger's lines");
    ledger::Record record;
    std::string reason, warning;
    const bool ok = ledger::parse_record(stored, kYear, record, reason, warning);
    FUZZ_CHECK(ok && warning.empty(), "the record line " + fuzz::show(stored) + " reads back with reason " +
                                          fuzz::show(reason) + ", warning " + fuzz::show(warning));
}

// A code defined on the way: one the abbreviations file can store, on one line.
void check_definition(const ledger::Definition& d) {
    const auto shown = [&] { return fuzz::show(std::string{d.letter, ' ', d.code, ' '} + d.text); };
    FUZZ_CHECK(!breaks_lines(d.text) && !breaks_lines(std::string_view(&d.code, 1)),
               "the definition " + shown() + " breaks the file's lines");
    FUZZ_CHECK(ledger::definition_line(d.letter, d.code, d.text).has_value(),
               "the definition " + shown() + " cannot be stored");
}

// Each entry gives a transaction or problems on its line, never both.
void check_plan(const adder::Batch& batch, const adder::Plan& plan) {
    std::set<std::uint64_t> entry_lines, refused;
    for (const adder::Entry& e : batch.entries) entry_lines.insert(e.line);
    for (const adder::Problem& p : plan.problems) {
        FUZZ_CHECK(entry_lines.count(p.line) == 1 && !p.why.empty(),
                   "a problem for line " + std::to_string(p.line) + ", which gave no entry: " + fuzz::show(p.why));
        refused.insert(p.line);
    }
    for (const adder::Problem& n : plan.notes) {
        FUZZ_CHECK(entry_lines.count(n.line) == 1,
                   "a note for line " + std::to_string(n.line) + ", which gave no entry");
    }
    FUZZ_CHECK(plan.transactions.size() + refused.size() == batch.entries.size(),
               std::to_string(batch.entries.size()) + " entries, " + std::to_string(refused.size()) + " refused, but " +
                   std::to_string(plan.transactions.size()) + " transactions");
    for (const answers::Transaction& t : plan.transactions) check_record_line(t);
    for (const ledger::Definition& d : plan.definitions) check_definition(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
    if (size < 1) return 0;
    const char separator = separator_of(raw[0]);
    const std::string_view data(reinterpret_cast<const char*>(raw) + 1, size - 1);
    const adder::Batch batch = adder::read_batch(data, separator);
    check_reader(data, separator, batch);

    const std::string file = (raw[0] & 0x80) != 0 ? abbreviations_file() : fuzz::scratch_path("none.brf");
    adder::Planner planner(file, kToday, kYear);
    for (const adder::Entry& e : batch.entries) planner.add(e);
    check_plan(batch, planner.plan());
    return 0;
}
