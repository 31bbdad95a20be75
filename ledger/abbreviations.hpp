// The abbreviations file purslog.brf: records "letter code text", read record by record (a
// comma or a line end ends an unquoted record, a quoted one runs to its closing quote),
// looked up by field letter and code, and new ones written so that they read back as
// typed. The answers' rules (answers/codes.hpp) decide when to call which.
#pragma once

#include <array>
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

// ---- the first text of every code, from one reading of the file ----

// What look_up would give for each code of some field letters, from one reading of the file:
// for each letter and code byte only the first record's text (at most kKeptText
// characters), never the file, so that its memory stays bounded whatever the file holds.
// The form reads it once for a transaction; pursadd once for its batch.
class CodeTable {
public:
    // The letters whose codes are kept; a letter asked for later that is not among them is
    // never found.
    explicit CodeTable(std::string_view letters);

    // Reads the file from its start, forgetting what was read before. A missing file has no
    // records. A FIFO, device or socket is refused (kNotRegularFile), and a directory, a file
    // that cannot be opened and a read error are given as they are (a look-up reads them as
    // empty: the table then holds what was read before the error).
    IoResult read(const std::string& path);

    // The file's bytes piece by piece, as read (the pieces may cut a record, a blank run or
    // a CR LF anywhere; the data ends at the first byte 26): false once the end mark is
    // passed, when nothing that follows need be read. finish() ends the data.
    bool feed(std::string_view piece);
    void finish();

    // Whether the codes of letter are kept.
    bool keeps(char letter) const { return row_of_[byte(letter)] >= 0; }
    // The text of the first record whose first character is letter and third is code;
    // nullptr when there is none.
    const std::string* find(char letter, char code) const;

    // A definition appended at the end of the data, as define() writes it (text file-safe):
    // found from now on, unless an earlier record has the same letter and code, so that the
    // table gives what reading the file again would.
    void add(char letter, char code, std::string_view text);

    // The bytes that the last read() took from the file.
    std::uint64_t bytes_read() const { return bytes_read_; }

private:
    enum class State { start, head, skip, take, ended };
    static constexpr std::int16_t kNone = -1, kLookCloser = -2;

    void clear();
    static std::size_t byte(char c) { return static_cast<unsigned char>(c); }
    static std::size_t at(int row, char code) { return static_cast<std::size_t>(row) * 256 + byte(code); }
    // The steps of feed(), one for each state but ended, as in RecordMatch; each reads on
    // from p (p < end) and gives where it stopped.
    inline const char* start(const char* p, const char* end);
    inline const char* head(const char* p);
    inline const char* skip(const char* p, const char* end);
    inline const char* take(const char* p, const char* end);
    // The rest of an unquoted record that is not taken, and the records after it that
    // need no closer look: sixty-four bytes at a time.
    inline const char* skim(const char* p, const char* end);
    inline const char* skim_rest(const char* p, const char* end);
    inline bool needs_steps(const char* r, const char* end) const;

    std::array<std::int16_t, 256> row_of_{};  // each letter's row of the codes, kNone when not kept
    // For the first byte of an unquoted record: its letter's row, kNone, or kLookCloser for
    // a blank or a double quote, which the steps read.
    std::array<std::int16_t, 256> skim_row_{};
    std::vector<std::uint8_t> found_;  // 256 for each row: whether the code has its text
    std::vector<std::string> texts_;   // 256 for each row
    State state_ = State::start;
    bool quoted_ = false;
    int seen_ = 0;            // characters of the record read so far, counted up to 4
    int row_ = kNone;         // the row of the record's letter
    std::size_t taking_ = 0;  // the text being read, in texts_
    std::uint64_t bytes_read_ = 0;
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
