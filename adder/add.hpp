// What pursadd adds, worked out and checked before anything is written: each entry's answers
// taken by the form's rules (answers/), the codes looked up in the abbreviations file or
// defined on the way, the record built and read back as the ledger's readers will read it.
// Codes defined by one entry are there for the entries after it, as they are in the form.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "adder/batch.hpp"
#include "answers/codes.hpp"
#include "answers/transaction.hpp"
#include "dostext/date.hpp"
#include "ledger/abbreviations.hpp"
#include "ledger/file_safety.hpp"

namespace adder {

struct Plan {
    std::vector<answers::Transaction> transactions;
    std::vector<ledger::Definition> definitions;  // in the order they were answered
    std::vector<Problem> problems;                // entries that cannot be added
    std::vector<Problem> notes;                   // texts cut to their field
};

class Planner {
public:
    // year: the one the ledger's records are read in (its header's, else today's).
    Planner(std::string abbreviations_file, const dos::Date& today, int year)
        : file_(std::move(abbreviations_file)), today_(today), year_(year) {}

    // Works out one entry: its transaction, or its problems.
    void add(const Entry& entry);
    const Plan& plan() const { return plan_; }

private:
    // The answer to a text question once its code is looked up or defined; false, with a
    // problem noted, when that cannot be done.
    bool use_code(const Entry& entry, answers::Question q, std::string& answer);
    // The text of the code as the form's look-up would find it, nullptr when none is there.
    const std::string* find(char letter, char code);
    bool load();
    void problem(const Entry& entry, std::string why) { plan_.problems.push_back({entry.line, std::move(why)}); }
    bool check_record(const Entry& entry, const answers::Transaction& t);

    std::string file_;
    dos::Date today_;
    int year_;
    Plan plan_;
    bool loaded_ = false;
    ledger::IoResult load_result_;
    // The first text of each letter and code: the file's records, then the definitions made.
    ledger::CodeTable codes_{answers::field_letters()};
};

}  // namespace adder
