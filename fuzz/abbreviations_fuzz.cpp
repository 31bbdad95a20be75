// answers::expand_abbreviation over an arbitrary abbreviations file and answer.
// A look-up must give what a model of the record reading gives and leave the file as it
// was. A definition must add exactly its record at the end of the data (at the first end
// mark, the marks that close the file written over, what follows the mark kept when it is
// text): letter, blank, code, blank, text, in double quotes when it holds a comma, then
// CR LF, with no NUL, CR, LF or 26 inside it; after CR LF when the last line had none,
// after a closing quote when the data left a quoted record open. It changes no byte
// before it, and a look-up of a code the file did not have gives the text as typed. A text
// with both a comma and a double quote is refused and nothing is written.
//
// Input: byte 0 picks the field letter (bits 0-1: p, i, c, p) and whether the file is
// missing (bit 2); byte 1 is the length n of the answer that follows; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "ledger/abbreviations.hpp"
#include "ledger/record.hpp"
#include "answers/codes.hpp"

namespace {

// The records of the data as the abbreviations file is read: blanks before a record
// skipped; an unquoted record ends at a comma, CR, CR LF or LF; a quoted one runs to the
// closing quote, then blanks and one comma or line end after it are taken; byte 26 ends
// the data. open is set when the last record is a quoted one that the data never closes.
std::vector<std::string> model_records(std::string_view bytes, bool& open) {
    const std::string_view d = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> records;
    open = false;
    std::size_t i = 0;
    auto take_line_end = [&] {
        if (i < d.size() && d[i] == ',') {
            ++i;
        } else if (i < d.size() && d[i] == '\r') {
            ++i;
            if (i < d.size() && d[i] == '\n') ++i;
        } else if (i < d.size() && d[i] == '\n') {
            ++i;
        }
    };
    for (;;) {
        while (i < d.size() && d[i] == ' ') ++i;
        if (i >= d.size()) break;
        std::string r;
        if (d[i] == '"') {
            ++i;
            while (i < d.size() && d[i] != '"') r += d[i++];
            open = i >= d.size();
            if (i < d.size()) ++i;
            while (i < d.size() && d[i] == ' ') ++i;
            take_line_end();
        } else {
            open = false;
            while (i < d.size() && d[i] != ',' && d[i] != '\r' && d[i] != '\n') r += d[i++];
            take_line_end();
        }
        records.push_back(r);
    }
    return records;
}

// The text of the first record whose first character is letter and third is code.
std::optional<std::string> model_lookup(std::string_view bytes, char letter, char code) {
    bool open = false;
    for (const std::string& r : model_records(bytes, open)) {
        if (r.size() >= 3 && r[0] == letter && r[2] == code) return r.size() > 4 ? r.substr(4) : std::string();
    }
    return std::nullopt;
}

bool breaks_a_line(char c) { return c == '\0' || c == '\r' || c == '\n' || c == '\x1a'; }

void check_lookup(const std::string& path, const std::string& file, char letter, char code, const char* when) {
    std::string answer(1, code);
    ledger::IoResult r = answers::expand_abbreviation(letter, answer, path);
    FUZZ_CHECK(r.ok(), std::string(when) + ": a look-up failed: " + r.message());
    const std::optional<std::string> found = model_lookup(file, letter, code);
    const std::string want = found ? found->substr(0, ledger::kKeptText) : std::string(1, code);
    FUZZ_CHECK(answer == want, std::string(when) + ": look-up of " + fuzz::show(std::string(1, letter)) + " " +
                                   fuzz::show(std::string(1, code)) + " gave " + fuzz::show(answer) + ", want " +
                                   fuzz::show(want) + " in " + fuzz::show(file));
    FUZZ_CHECK(fuzz::read_file(path) == file, std::string(when) + ": a look-up changed the file");
}

// The whole file read at once gives the model's records, the empty ones left out, each
// cut as a look-up cuts its text.
void check_records(const std::string& path, const std::string& file, bool missing) {
    bool open = false;
    std::vector<std::string> want;
    for (const std::string& r : model_records(file, open))
        if (!r.empty()) want.push_back(r.substr(0, ledger::kKeptText + 4));
    std::vector<ledger::CodeRecord> got;
    bool present = false;
    const ledger::IoResult r = ledger::read_code_records(path, got, present);
    FUZZ_CHECK(r.ok() && present == !missing, "reading every record failed: " + r.message());
    FUZZ_CHECK(got.size() == want.size(), "every record: " + std::to_string(got.size()) + " records, want " +
                                              std::to_string(want.size()) + " in " + fuzz::show(file));
    for (std::size_t i = 0; i < want.size(); ++i) {
        FUZZ_CHECK(got[i].text == want[i], "record " + std::to_string(i) + " is " + fuzz::show(got[i].text) +
                                               ", want " + fuzz::show(want[i]) + " in " + fuzz::show(file));
        FUZZ_CHECK(i == 0 || got[i].line >= got[i - 1].line, "the records' lines go back in " + fuzz::show(file));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view input(reinterpret_cast<const char*>(raw), size);
    const char letter = "picp"[raw[0] & 3];
    const bool missing = (raw[0] & 4) != 0;
    const std::size_t n = std::min<std::size_t>(raw[1], size - 2);
    const std::string typed(input.substr(2, n));
    const std::string before = missing ? std::string() : std::string(input.substr(2 + n));

    const std::string path = fuzz::scratch_path("purslog.brf");
    if (missing) {
        fuzz::remove_file(path);
    } else {
        fuzz::write_file(path, before);
    }

    check_records(path, before, missing);
    if (typed.size() == 1) {
        check_lookup(path, before, letter, typed[0], "look-up");
        if (missing) FUZZ_CHECK(fuzz::read_file(path).empty(), "a look-up created the file");
        return 0;
    }

    std::string answer = typed;
    ledger::IoResult result = answers::expand_abbreviation(letter, answer, path);
    const std::string after = fuzz::read_file(path);
    if (typed.find('/') != 1) {
        FUZZ_CHECK(answer == typed, "an answer that is no code changed to " + fuzz::show(answer));
        FUZZ_CHECK(after == before, "an answer that is no code changed the file");
        return 0;
    }

    const std::string text = ledger::file_safe(typed.substr(2));
    FUZZ_CHECK(answer == text, "the answer became " + fuzz::show(answer) + " for " + fuzz::show(typed));
    const std::string record = std::string(1, letter) + " " + ledger::file_safe(typed.substr(0, 1)) + " " + text;
    const bool comma = record.find(',') != std::string::npos;
    if (comma && record.find('"') != std::string::npos) {
        FUZZ_CHECK(result.error == ledger::kCannotStore, "a text with a comma and a quote gave " + result.message());
        FUZZ_CHECK(after == before, "a refused definition changed the file");
        return 0;
    }
    FUZZ_CHECK(result.ok(), "a definition failed: " + result.message());
    for (char c : record) FUZZ_CHECK(!breaks_a_line(c), "the record holds a line-breaking byte: " + fuzz::show(record));

    const std::size_t at = std::min(before.find('\x1a'), before.size());
    std::string want = before.substr(0, at);
    bool open = false;
    model_records(want, open);
    if (open) want += '"';
    if (!want.empty() && want.back() != '\r' && want.back() != '\n') want += "\r\n";
    want += (comma ? "\"" + record + "\"" : record) + "\r\n";
    const std::string tail = before.substr(at);
    if (tail.find_first_not_of(std::string_view("\x1a\r\n", 3)) != std::string::npos) want += tail;
    FUZZ_CHECK(after == want, "a definition of " + fuzz::show(typed) + " in " + fuzz::show(before) + " gave " +
                                  fuzz::show(after) + ", want " + fuzz::show(want));

    check_lookup(path, after, letter, record[2], "after the definition");
    if (!model_lookup(before, letter, record[2])) {
        std::string again(1, record[2]);
        answers::expand_abbreviation(letter, again, path);
        FUZZ_CHECK(
            again == text.substr(0, ledger::kKeptText),
            "a new code gives " + fuzz::show(again) + ", defined as " + fuzz::show(text) + " in " + fuzz::show(before));
    }
    return 0;
}
