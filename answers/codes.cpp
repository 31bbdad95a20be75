#include "answers/codes.hpp"

#include "dostext/text.hpp"
#include "ledger/abbreviations.hpp"
#include "ledger/record.hpp"

namespace answers {

CodeUse code_use(std::string_view answer) {
    CodeUse use;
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
    answer = use.text;
    return result;
}

}  // namespace answers
