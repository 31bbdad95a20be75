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
// The form's table of codes, read once for a transaction, must give what a look-up reading
// the file gives, for every letter and code, read from the file or fed the bytes in pieces
// cut anywhere; and a transaction that first looks a code up (so that the table is read),
// then takes the answer, must give the same answer, result and file as the look-up and the
// definition made afresh, and find afterwards what a look-up reading the file again finds.
//
// Input: byte 0 picks the field letter (bits 0-1: p, i, c, p) and whether the file is
// missing (bit 2); byte 1 is the length n of the answer that follows; the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// The first text of each code of the field letters, as the model reads the data.
std::map<std::pair<char, char>, std::string> model_table(std::string_view bytes) {
    std::map<std::pair<char, char>, std::string> table;
    bool open = false;
    for (const std::string& r : model_records(bytes, open)) {
        if (r.size() >= 3 && std::string_view("pic").find(r[0]) != std::string_view::npos)
            table.try_emplace({r[0], r[2]}, r.size() > 4 ? r.substr(4, ledger::kKeptText) : "");
    }
    return table;
}

// The table of the field letters read from the file, and fed its bytes cut at two places the
// input gives, against the model for every code and against look_up for the codes there are.
// Fed after records of another letter, the bytes fall anywhere in the sixty-four the table
// skims at a time: pad picks where.
void check_table(const std::string& path, const std::string& file, std::size_t cut, std::size_t length,
                 std::size_t pad) {
    ledger::CodeTable read("pic"), fed("pic"), padded("pic");
    FUZZ_CHECK(read.read(path).ok(), "reading the table of codes failed");
    cut = std::min(cut, file.size());
    length = std::min(length, file.size() - cut);
    if (fed.feed(std::string_view(file).substr(0, cut)) && fed.feed(std::string_view(file).substr(cut, length)))
        fed.feed(std::string_view(file).substr(cut + length));
    fed.finish();
    const std::string line = "x " + std::string(70, '-') + "\r\n";
    const std::string after_padding = "x" + std::string(pad % 64, '-') + "\r\n" + line + line + file;
    padded.feed(after_padding);
    padded.finish();
    const auto want = model_table(file);
    FUZZ_CHECK(model_table(after_padding) == want, "the padding changed the model's codes");
    for (char letter : {'p', 'i', 'c'}) {
        for (int c = 0; c < 256; ++c) {
            const char code = static_cast<char>(c);
            const auto it = want.find({letter, code});
            const std::string* got = read.find(letter, code);
            const std::string* got_fed = fed.find(letter, code);
            const std::string* got_padded = padded.find(letter, code);
            const std::string where =
                fuzz::show(std::string(1, letter)) + " " + fuzz::show(std::string(1, code)) + " in " + fuzz::show(file);
            FUZZ_CHECK((got != nullptr) == (it != want.end()) && (!got || *got == it->second),
                       "the table gives " + (got ? fuzz::show(*got) : std::string("nothing")) + " for " + where);
            FUZZ_CHECK((got_fed != nullptr) == (got != nullptr) && (!got || *got_fed == *got),
                       "the table fed in pieces at " + std::to_string(cut) + "+" + std::to_string(length) +
                           " differs for " + where);
            FUZZ_CHECK((got_padded != nullptr) == (got != nullptr) && (!got || *got_padded == *got),
                       "the table after " + std::to_string(pad % 64) + " bytes of padding differs for " + where);
            if (it == want.end()) continue;
            std::string text;
            bool found = false;
            FUZZ_CHECK(ledger::look_up(path, letter, code, text, found).ok() && found && text == *got,
                       "look_up gives " + fuzz::show(text) + ", the table " + fuzz::show(*got) + " for " + where);
        }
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
    check_table(path, before, n, raw[0] >> 3, size);
    if (typed.size() == 1) {
        check_lookup(path, before, letter, typed[0], "look-up");
        if (missing) FUZZ_CHECK(fuzz::read_file(path).empty(), "a look-up created the file");
        return 0;
    }

    // The same answer in a transaction whose table is read first, on a copy of the file.
    const std::string copy = fuzz::scratch_path("transaction.brf");
    if (missing) {
        fuzz::remove_file(copy);
    } else {
        fuzz::write_file(copy, before);
    }
    answers::TransactionCodes transaction(copy);
    std::string first(1, typed.empty() ? letter : typed[0]);
    FUZZ_CHECK(transaction.expand(letter, first).ok(), "the transaction's first look-up failed");
    std::string in_transaction = typed;
    const ledger::IoResult transaction_result = transaction.expand(letter, in_transaction);

    std::string answer = typed;
    ledger::IoResult result = answers::expand_abbreviation(letter, answer, path);
    const std::string after = fuzz::read_file(path);
    FUZZ_CHECK(in_transaction == answer && transaction_result.error == result.error && fuzz::read_file(copy) == after,
               "in a transaction " + fuzz::show(typed) + " gave " + fuzz::show(in_transaction) + " (" +
                   transaction_result.message() + "), afresh " + fuzz::show(answer) + " (" + result.message() +
                   ") in " + fuzz::show(before));
    if (typed.find('/') == 1) {
        const char code = ledger::file_safe(typed.substr(0, 1))[0];
        std::string again(1, code), afresh(1, code);
        FUZZ_CHECK(transaction.expand(letter, again).ok(), "a look-up after the definition failed");
        answers::expand_abbreviation(letter, afresh, path);
        FUZZ_CHECK(again == afresh, "after " + fuzz::show(typed) + " the transaction gives " + fuzz::show(again) +
                                        ", the file read again " + fuzz::show(afresh) + " in " + fuzz::show(before));
    }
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
