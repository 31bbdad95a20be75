// The report made from the records: the periods the options ask for (this year, this
// month, the month before, the same period a year before), the totals of each by the key
// it is shown by, the largest transactions, the budget, and from them the tables of
// report.hpp. Memory grows with the number of names and months, never with the records.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dostext/date.hpp"
#include "ledger/record.hpp"
#include "report/budget.hpp"
#include "report/options.hpp"
#include "report/report.hpp"

namespace report {

// The same days a year before; a 29 February becomes the 28th.
ledger::Period year_before(const ledger::Period& p);
// The month before the one that begins the period.
ledger::Period month_before(const ledger::Period& month);

class Collector {
public:
    // budget: the budget file's lines, when --budget was given.
    Collector(const Options& options, const dos::Date& today, const Budget* budget);
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    // The years whose records the report needs (to find the new year's copies of them).
    std::set<int> years() const;

    // Every record read, in and out of the periods; file and line say where it is. False
    // when a total can no longer be held (error() says so).
    bool take(const ledger::Record& r, const std::string& file, std::uint64_t line);
    const std::string& error() const;

    // The report, with the notes (the files read) under its title.
    Report report(std::vector<std::string> notes);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace report
