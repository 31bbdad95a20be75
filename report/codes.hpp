// The code sheet of an abbreviations file as the form reads it: for each of the three
// questions a code stands for, the codes and their texts (the first definition of a code
// wins), the definitions that are never read, and the letters still free; and the sheet as
// a report to print, with how often the ledger holds each code's text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ledger/abbreviations.hpp"
#include "ledger/record.hpp"
#include "report/report.hpp"

namespace report {

// The questions a code can answer, in the form's order.
enum class Question { person, item, category };
constexpr Question kQuestions[] = {Question::person, Question::item, Question::category};

// "p", "i", "c": the field letter of the question's codes.
char field_letter(Question q);
// A code as the output shows it: its character in UTF-8.
std::string code_text(char code);
// "person", "item", "category".
std::string_view question_name(Question q);
// The characters of the answer that a record keeps: 24, 12, 12.
std::size_t field_width(Question q);
// The question's answer in the record.
const std::string& answer_of(const ledger::Record& r, Question q);
// What a record keeps of a text answered to the question: made file-safe, cut to the
// field and trimmed of blanks, as the record line is read back.
std::string stored_text(std::string_view text, Question q);

struct Code {
    char code = 0;
    std::string text;  // code page 437, as the file holds it
    std::uint64_t line = 0;
};

// A code defined once more, after its first definition: it is never read.
struct CodeAgain {
    Question question;
    Code code;  // the later one
    std::uint64_t first_line = 0;
    std::string first_text;
};

struct CodeSheet {
    std::string file;  // the abbreviations file's name as messages show it
    bool present = false;
    std::array<std::vector<Code>, 3> codes;  // by question, in file order
    std::vector<CodeAgain> again;
    std::vector<ledger::CodeRecord> unread;  // records whose first character is no field letter, or that have no code

    const std::vector<Code>& of(Question q) const { return codes[static_cast<int>(q)]; }
    // The code as the form reads it; nullptr when the question has none.
    const Code* find(Question q, char code) const;
    // a to z, then A to Z, that the question has no code for.
    std::string free_letters(Question q) const;
};

CodeSheet code_sheet(std::string file, const std::vector<ledger::CodeRecord>& records);

// How often a text is the answer to a question, and where it is first.
struct TextUse {
    std::uint64_t count = 0;
    std::size_t file = 0;  // index of the ledger among those read
    std::uint64_t line = 0;
};
using TextTally = std::unordered_map<std::string, TextUse>;

// The sheet as tables to print, one per question: code, text and how often the ledgers
// hold the text, then a row of the free letters and the uses in all. tallies are by
// question; ledgers names the files counted.
Report code_sheet_report(const CodeSheet& sheet, const std::array<TextTally, 3>& tallies,
                         const std::vector<std::string>& ledgers);

}  // namespace report
