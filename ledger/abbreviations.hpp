// The abbreviations file purslog.brf: records "letter code text", read record by record (a
// comma or a line end ends an unquoted record, a quoted one runs to its closing quote),
// looked up by field letter and code, and new ones written so that they read back as
// typed. The answers' rules (answers/codes.hpp) decide when to call which.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/file_safety.hpp"

namespace ledger {

// The text of the first record whose first character is letter and third is code (from its
// fifth character on, empty for a record of four characters or fewer); found is false when
// no record matches or the file is missing. At most the first kKeptText characters of a text
// are given. The file is read afresh each time; a FIFO, device or socket is refused.
constexpr std::size_t kKeptText = 1024;
IoResult look_up(const std::string& path, char letter, char code, std::string& text, bool& found);

// The reading rule of one look-up, fed the file's data piece by piece as it is read (the
// pieces may cut a record, a blank run or a CR LF anywhere). It keeps nothing but the text
// of a matching record, and looks no further into a record than its first and third
// characters unless they match.
class RecordMatch {
public:
    RecordMatch(char letter, char code) : letter_(letter), code_(code) {}
    // The next piece of the data; true once the first matching record is complete (then
    // the rest of the data need not be read).
    bool feed(std::string_view piece);
    // The end of the data: true when a matching record was found, or ran to the end.
    bool finish();
    // The matching record's text, at most kKeptText characters.
    const std::string& text() const { return text_; }

private:
    enum class State { start, head, skip, take, done };
    // The steps of feed(), one for each state but done: each reads on from p (p < end)
    // and gives where it stopped, end when the piece is used up. Inline, so that feed()
    // runs as one loop (abbreviations.cpp alone defines and calls them).
    inline const char* start(const char* p, const char* end);
    inline const char* head(const char* p);
    inline const char* skip(const char* p, const char* end);
    inline const char* take(const char* p, const char* end);

    char letter_, code_;
    State state_ = State::start;
    bool quoted_ = false;
    int seen_ = 0;  // characters of the record read so far, counted up to 4
    std::string text_;
};

// ---- every record at once, for the tools that look at the whole file ----

// A record as the reading rule gives it (quotes taken off; at most kKeptText characters
// after the first four), with the line of the file it starts on.
struct CodeRecord {
    std::string text;
    std::uint64_t line = 0;
};

// The records of the data up to its end mark, in order, the empty ones left out: the
// same records, by the same rule, that look_up goes through.
std::vector<CodeRecord> code_records(std::string_view data);

// The records of the file; present is false when it is missing (no records then). A FIFO,
// device or socket is refused; a directory, a file that cannot be opened and a read error
// are given as they are (a look-up reads them as empty).
IoResult read_code_records(const std::string& path, std::vector<CodeRecord>& records, bool& present);

// The line (with CR LF) that stores the record so that the reading rule gives it back
// whole: as it is; in double quotes when it holds a comma; nothing when it holds both a
// comma and a double quote, which no record can.
std::optional<std::string> definition_line(char letter, char code, std::string_view text);

// Appends the definition at the end of the file's data (see append_text), or refuses it
// with kCannotStore before anything is written. A quoted record the data leaves open (an
// old definition with a comma and a quote, or an edit) gets its closing quote first, so
// that the new record is read as one. text must be file-safe (record.hpp).
IoResult define(const std::string& path, char letter, char code, std::string_view text,
                const KeepWaiting& keep_waiting = {});

// A definition to make: the record "letter code text".
struct Definition {
    char letter = 0;
    char code = 0;
    std::string text;  // file-safe
};
// The definitions in order, appended as define appends one, but all in one append under one
// lock, synced once; none is written when any of them cannot be stored (kCannotStore).
IoResult define_all(const std::string& path, const std::vector<Definition>& definitions,
                    const KeepWaiting& keep_waiting = {});

}  // namespace ledger
