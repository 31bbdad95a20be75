/*
 * Tells whether an answer is plain text, a one-character code to look up or a definition, and
 * carries it out against the abbreviations file. code_use only classifies; expand_abbreviation
 * goes to the file for each code, while TransactionCodes::expand reads it once, at the first
 * look-up, and serves later ones from table_. Both write a definition to the file at once.
 */
#include "answers/codes.hpp"

#include "answers/transaction.hpp"
#include "dostext/text.hpp"
#include "ledger/abbreviations.hpp"
#include "ledger/record.hpp"

namespace answers {

CodeUse code_use(std::string_view answer) {
    CodeUse use;
    // dos::find counts from 1: "x/Text" gives 2, hence the code x and the text from the third
    // character on, while "ab/c" gives 3 and stays plain text.
    if (answer.size() == 1) {
        use.kind = CodeUse::Kind::look_up;
        use.code = answer[0];
    } else if (dos::find(answer, "/") == 2) {
        use.kind = CodeUse::Kind::define;
        use.code = ledger::file_safe(dos::left(answer, 1))[0];
        use.text = ledger::file_safe(dos::mid(answer, 3));
    }
    return use;
}

ledger::IoResult expand_abbreviation(char field_letter, std::string& answer, const std::string& file,
                                     const ledger::KeepWaiting& keep_waiting) {
    const CodeUse use = code_use(answer);
    if (use.kind == CodeUse::Kind::look_up) {
        std::string text;
        bool found = false;
        ledger::IoResult r = ledger::look_up(file, field_letter, use.code, text, found);
        if (found) answer = text;
        return r;
    }
    if (use.kind == CodeUse::Kind::none) return {};
    ledger::IoResult result = ledger::define(file, field_letter, use.code, use.text, keep_waiting);
    // The text becomes the answer even when the definition could not be stored; the result tells
    // the caller.
    answer = use.text;
    return result;
}

std::string field_letters() {
    std::string letters;
    for (int q = 0; q < kQuestionCount; ++q)
        if (const char letter = field_letter(static_cast<Question>(q))) letters += letter;
    return letters;
}

ledger::IoResult TransactionCodes::expand(char field_letter, std::string& answer,
                                          const ledger::KeepWaiting& keep_waiting) {
    if (!table_.keeps(field_letter)) return expand_abbreviation(field_letter, answer, file_, keep_waiting);
    const CodeUse use = code_use(answer);
    if (use.kind == CodeUse::Kind::look_up) {
        if (!read_) {
            // Missing, unreadable or cut short by a read error, the file gives what was read
            // of it, as a look-up reads it.
            const ledger::IoResult r = table_.read(file_);
            bytes_read_ += table_.bytes_read();
            // Only a file that is not a regular one stops look-ups; other read errors are dropped
            // here. read_ is set either way, so a refusal is repeated without another read.
            refused_ = r.error == ledger::kNotRegularFile ? r : ledger::IoResult{};
            read_ = true;
        }
        if (!refused_.ok()) return refused_;
        if (const std::string* text = table_.find(field_letter, use.code)) answer = *text;
        return {};
    }
    if (use.kind == CodeUse::Kind::none) return {};
    // The table takes the definition only if it has been read already; otherwise the first look-up
    // will read it from the file.
    ledger::IoResult result = ledger::define(file_, field_letter, use.code, use.text, keep_waiting);
    // A definition that fails leaves the file as it was.
    if (result.ok() && read_) table_.add(field_letter, use.code, use.text);
    answer = use.text;
    return result;
}

}  // namespace answers
