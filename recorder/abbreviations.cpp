/*
 * Turns an answer into its full text in place, by look-up or by definition, and passes the ledger
 * library's result back.
 */
#include "recorder/abbreviations.hpp"

#include "ledger/abbreviations.hpp"
#include "ledger/record.hpp"
#include "dostext/text.hpp"

namespace recorder {

ledger::IoResult expand_abbreviation(char field_letter, std::string& answer, const std::string& file,
                                     const ledger::KeepWaiting& keep_waiting) {
    if (answer.size() == 1) {
        std::string text;
        bool found = false;
        ledger::IoResult r = ledger::look_up(file, field_letter, answer[0], text, found);
        if (found) answer = text;
        return r;
    }
    // Positions count from 1: "F/Food" gives 2, so code F and text "Food"; "//x" gives 1 and stays
    // as typed.
    if (dos::find(answer, "/") != 2) return {};

    const std::string code = ledger::file_safe(dos::left(answer, 1));
    const std::string text = ledger::file_safe(dos::mid(answer, 3));
    ledger::IoResult result = ledger::define(file, field_letter, code[0], text, keep_waiting);
    answer = text;
    return result;
}

}  // namespace recorder
