// The batch file of pursadd -b: one transaction a line, its five answers separated by a
// character (a tab unless --separator says otherwise); blank lines and lines that start
// with "#" are passed over. Read whole before anything is checked or written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "answers/transaction.hpp"

namespace adder {

// One line's answers as given (UTF-8), with the line's number.
struct Entry {
    std::uint64_t line = 0;  // 0: the answers of the command line
    std::array<std::string, answers::kQuestionCount> answers;
};

// What is wrong with a line, or with the command line's answers (line 0).
struct Problem {
    std::uint64_t line = 0;
    std::string why;
};

struct Batch {
    std::vector<Entry> entries;
    std::vector<Problem> problems;  // lines that do not hold five answers
};

// Lines end at LF, a CR before it dropped; a last line without one counts. A line of blanks
// only, or one whose first character other than a blank is "#", is passed over.
Batch read_batch(std::string_view data, char separator);

}  // namespace adder
