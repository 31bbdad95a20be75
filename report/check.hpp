// A second look at what was typed: the slips the form lets through without a word (an
// amount of $0.00, an answer left empty, a single letter that no code stood for, a text cut
// at the end of its field, the same transaction twice), the codes of the abbreviations
// file that are never read, the texts typed out again and again that a code would save,
// and what the reading says about dates; each with where it is and what to do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ledger/dated_records.hpp"
#include "ledger/record.hpp"
#include "report/codes.hpp"

namespace report {

struct Finding {
    std::string file;        // as messages show it
    std::uint64_t line = 0;  // 0: the file as a whole
    std::string kind;        // a short name: "zero-amount", "single-letter", ...
    std::string what;        // what is found (UTF-8)
    std::string advice;      // what to do about it
};

// The findings about the ledgers that share one abbreviations file, made as the records
// come.
class Check {
public:
    explicit Check(CodeSheet sheet);

    // The next ledger read; the records and notices that follow are its own.
    void begin_file(const std::string& name);
    void take(const ledger::Record& r, std::uint64_t line);
    void notice(const ledger::Notice& n);

    // Every finding: the ledgers' by file and line, then the abbreviations file's, then the
    // texts a code would save.
    std::vector<Finding> findings() const;

    const CodeSheet& sheet() const { return sheet_; }
    const std::array<TextTally, 3>& tallies() const { return tallies_; }
    const std::vector<std::string>& files() const { return files_; }

private:
    struct Seen {
        std::uint64_t hash;
        std::size_t file;
        std::uint64_t line;
    };

    void add(std::uint64_t line, std::string kind, std::string what, std::string advice);
    void check_answers(const ledger::Record& r, std::uint64_t line);
    void single_letter(Question q, char letter, std::uint64_t line);
    // Whether the answer fills its field (and is said to); a code's text cut to it does not.
    bool full_field(const ledger::Record& r, Question q, std::uint64_t line);
    void count(Question q, const std::string& text, std::uint64_t line);
    void duplicates(std::vector<std::pair<std::size_t, Finding>>& out) const;
    void sheet_findings(std::vector<Finding>& out) const;
    void texts_without_code(std::vector<Finding>& out) const;

    CodeSheet sheet_;
    std::array<std::unordered_set<std::string>, 3> coded_;  // by question: what a record keeps of each code's text
    std::vector<std::string> files_;
    std::vector<std::pair<std::size_t, Finding>> found_;  // about lines of the ledgers (by file index), as they come
    std::vector<Seen> seen_;                              // every transaction, for the same one twice
    std::array<TextTally, 3> tallies_;
};

// The findings as lines of at most 80 columns: "file:line: what", the advice indented
// below it; then how many there are.
std::string check_text(const std::vector<Finding>& findings);
// The findings as CSV rows: file, line, kind, finding, advice.
std::string check_csv(const std::vector<Finding>& findings);

}  // namespace report
