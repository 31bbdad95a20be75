// RFC 4180 CSV: a header row "date,amount,person,item,category", then one row per record;
// a cell is quoted when it holds a comma, a quote or a line end; every row ends in CR LF.
// With guard_formulas, a text cell that a spreadsheet would run as a formula (one starting
// with =, +, -, @, a tab or a CR) has a single quote in front, so that it shows as the text
// it is.
#pragma once

#include <memory>

#include "exporter/formats.hpp"

namespace exporter {

std::unique_ptr<FormatWriter> csv_writer(const WriteOptions& options);

}  // namespace exporter
