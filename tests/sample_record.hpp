// The transaction the ledger's tests save: its six fields, and the line (with its CR LF)
// that they make in the ledger.
#pragma once

#include <string>

#include "ledger/record.hpp"

namespace purs_test {

inline const ledger::RecordFields kRecord{" Mar",
                                          "   5",
                                          "          47.50",
                                          "   Corner Grocer" + std::string(11, ' '),
                                          "   Food" + std::string(8, ' '),
                                          "   Household" + std::string(3, ' ')};
inline const std::string kLine = " Mar   5          47.50   Corner Grocer              Food           Household   \r\n";

}  // namespace purs_test
