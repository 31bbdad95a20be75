// The person, item and category answers and the abbreviations file: a one-character answer
// is looked up, an answer "x/text" defines the code x. The file's records and how they
// are read and written are the ledger library's (ledger/abbreviations.hpp). code_use says
// what an answer asks of the file; the form, which asks the file at once, expands its
// answers with TransactionCodes, and pursadd, which checks a whole batch before it writes,
// acts on code_use itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "ledger/abbreviations.hpp"
#include "ledger/file_safety.hpp"

namespace answers {

// What a text answer asks of the abbreviations file.
struct CodeUse {
    enum class Kind { none, look_up, define };
    Kind kind = Kind::none;
    char code = 0;
    std::string text;  // for a definition: the text it gives the code, file-safe
};

// A one-character answer looks its code up; an answer with "/" as its second character
// defines the code of its first as the rest (NUL, CR, LF and byte 26 in either become
// blanks); any other answer is kept as typed.
CodeUse code_use(std::string_view answer);

// A one-character answer is replaced by the text of the first record with this field letter
// and that code (a missing file leaves the answer as typed). An answer "x/text" appends the
// record and becomes "text"; NUL, CR, LF and byte 26 in it are written, and kept in the
// answer, as blanks. Any other answer stays as typed. A failed or refused definition, or a
// look-up in something that is no regular file, gives an error; a definition's answer
// becomes its text all the same. A looked-up text may hold CR or LF (from a quoted record):
// the caller makes it file-safe before storing it.
ledger::IoResult expand_abbreviation(char field_letter, std::string& answer, const std::string& file,
                                     const ledger::KeepWaiting& keep_waiting = {});

// The letters of the text answers' codes, "pic".
std::string field_letters();

// The answers of one transaction, expanded as expand_abbreviation expands them, but with
// the file read once at most: at the first answer that looks a code up, into a table of the
// first text of each code (ledger::CodeTable). The answers after it look up there, and a
// code defined meanwhile is found there as reading the file again would find it (unless an
// earlier record has the letter and code). A new transaction, begun with start_over(),
// reads the file again at its first look-up, so that a change that another program made
// meanwhile is seen. A file that is no regular file refuses every look-up of the
// transaction.
class TransactionCodes {
public:
    explicit TransactionCodes(std::string file) : file_(std::move(file)), table_(field_letters()) {}

    void start_over() { read_ = false; }
    ledger::IoResult expand(char field_letter, std::string& answer, const ledger::KeepWaiting& keep_waiting = {});
    // The bytes that the look-ups have read from the file, in all transactions.
    std::uint64_t bytes_read() const { return bytes_read_; }

private:
    std::string file_;
    ledger::CodeTable table_;
    bool read_ = false;         // the table holds the file as this transaction read it
    ledger::IoResult refused_;  // why the file was not read, when it is no regular file
    std::uint64_t bytes_read_ = 0;
};

}  // namespace answers
