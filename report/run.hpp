// One pursreport run up to its output: the ledgers read (those named, then the new year's
// copies beside them that hold a year the report needs), the budget file, and the report
// made of them. main.cpp writes it where it goes.
#pragma once

#include <string>

#include "ledger/dated_records.hpp"
#include "ledger/output_file.hpp"
#include "report/check.hpp"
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

// The abbreviations file beside a ledger: purslog.brf in the ledger's folder (the current
// one for standard input).
std::string codes_beside(const std::string& ledger);

// --check and --codes: the ledgers named, each with the abbreviations file beside it.
struct CheckResult {
    int status = 0;  // 1: a file could not be read
    std::vector<Finding> findings;
    Report codes;  // the code sheets, for --codes
    std::vector<ledger::FileId> inputs;
};
CheckResult make_check(const Options& options, const dos::Date& today, const ledger::Say& say);

}  // namespace report
