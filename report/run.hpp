// One pursreport run up to its output: the ledgers read (those named, then the new year's
// copies beside them that hold a year the report needs), the budget file, and the report
// made of them. main.cpp writes it where it goes.
#pragma once

#include <string>

#include "ledger/dated_records.hpp"
#include "ledger/output_file.hpp"
#include "report/options.hpp"
#include "report/report.hpp"

namespace report {

struct Result {
    int status = 0;  // 0: the report is made; 1: a file could not be read, or a line is wrong
    Report report;
    std::vector<ledger::FileId> inputs;  // every file read, which no output may be
};

// Messages go to say as they come, one line each.
Result make_report(const Options& options, const dos::Date& today, const ledger::Say& say);

}  // namespace report
