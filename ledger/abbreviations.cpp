#include "ledger/abbreviations.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ledger {

namespace {

constexpr bool ends_record(char c) { return c == ',' || c == '\r' || c == '\n'; }

// The first comma, CR or LF in [p, end), or end: the scan that every record not looked
// into goes through, sixteen bytes at a time where the machine has SSE2.
const char* record_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, lf));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit))) return p + std::countr_zero(mask);
    }
#endif
    while (p < end && !ends_record(*p)) ++p;
    return p;
}

// The closing double quote in [p, end), or end.
const char* closing_quote(const char* p, const char* end) {
    const void* q = std::memchr(p, '"', static_cast<std::size_t>(end - p));
    return q ? static_cast<const char*>(q) : end;
}

// The quote that closes a quoted record the data leaves open (one that began with a double
// quote and never met another); reading it then gives the same text as before, and what
// follows is a record of its own.
std::string quote_left_open(dos::DosInput& in) {
    enum class At { start, unquoted, quoted } at = At::start;
    for (std::string_view w = in.window(); !w.empty(); w = in.window()) {
        const char* p = w.data();
        const char* const end = p + w.size();
        while (p < end) {
            if (at == At::start) {
                if (*p == '"')
                    at = At::quoted;
                else if (*p != ' ' && !ends_record(*p))
                    at = At::unquoted;
                ++p;
            } else if (at == At::quoted) {
                p = closing_quote(p, end);
                if (p < end) {
                    ++p;
                    at = At::start;
                }
            } else {
                p = record_end(p, end);
                if (p < end) {
                    ++p;
                    at = At::start;
                }
            }
        }
        in.consume(w.size());
    }
    return at == At::quoted ? "\"" : "";
}

}  // namespace

// Records are told apart by where they start: at the start of the data, after a comma or
// a line end, or after the closing quote of a quoted record, once the blanks there are
// skipped. A CR LF, and a separator after a closing quote, read as such a record end
// followed by an empty record, which matches nothing: the results are those of taking
// them whole.
bool RecordMatch::feed(std::string_view piece) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (p < end) {
        switch (state_) {
            case State::start: p = start(p, end); break;
            case State::head: p = head(p); break;
            case State::skip: p = skip(p, end); break;
            case State::take: p = take(p, end); break;
            case State::done: return true;
        }
    }
    return state_ == State::done;
}

// The blanks before a record, and its opening quote if it has one.
const char* RecordMatch::start(const char* p, const char* end) {
    while (p < end && *p == ' ') ++p;
    if (p == end) return p;
    if (ends_record(*p)) return p + 1;  // an empty record
    quoted_ = *p == '"';
    if (quoted_) ++p;
    seen_ = 0;
    state_ = State::head;
    return p;
}

// One of the first three characters: the letter, any, the code.
const char* RecordMatch::head(const char* p) {
    const char c = *p;
    if (quoted_ ? c == '"' : ends_record(c)) {  // fewer than three characters
        state_ = State::start;
        return p + 1;
    }
    if ((seen_ == 0 && c != letter_) || (seen_ == 2 && c != code_)) {
        state_ = State::skip;
        return p;
    }
    if (++seen_ == 3) {
        text_.clear();
        state_ = State::take;
    }
    return p + 1;
}

// The rest of a record that does not match.
const char* RecordMatch::skip(const char* p, const char* end) {
    if (quoted_) {
        p = closing_quote(p, end);
        if (p == end) return p;
        state_ = State::start;
        return p + 1;
    }
    // The common case, kept in one loop: unquoted records of other letters, and of the
    // letter with another code when the three characters are at hand.
    for (;;) {
        p = record_end(p, end);
        if (p == end) return p;
        do ++p;
        while (p < end && ends_record(*p));
        if (p == end || *p == ' ' || *p == '"') break;
        if (*p == letter_) {
            if (end - p < 3 || ends_record(p[1]) || ends_record(p[2]) || p[2] == code_) break;
            p += 3;
        }
    }
    state_ = State::start;
    return p;
}

// The text of the matching record, up to its end or the piece's.
const char* RecordMatch::take(const char* p, const char* end) {
    const char* e = quoted_ ? closing_quote(p, end) : record_end(p, end);
    if (seen_ == 3 && p < e) {  // the fourth character, a separator, is no text
        ++p;
        seen_ = 4;
    }
    text_.append(p, std::min(static_cast<std::size_t>(e - p), kKeptText - text_.size()));
    if (e != end) state_ = State::done;
    return e;
}

bool RecordMatch::finish() {
    if (state_ == State::take) state_ = State::done;  // the record ran to the end of the data
    return state_ == State::done;
}

IoResult look_up(const std::string& path, char letter, char code, std::string& text, bool& found) {
    found = false;
    Fd fd;
    if (IoResult r = open_for_reading(path, fd); !r.ok()) return r;
    if (!fd) return {};
    dos::DosInput in(fd.get());
    RecordMatch match(letter, code);
    for (std::string_view w = in.window(); !w.empty(); w = in.window()) {
        in.consume(w.size());
        if ((found = match.feed(w))) break;  // no block more once the record is complete
    }
    if (found || match.finish()) {
        found = true;
        text = match.text();
    }
    return {};
}

// ---- the table of codes ----

namespace {

constexpr std::size_t kBlock = 65536;  // the reading block, the size the line reader reads
constexpr char kMark = dos::kEndOfFile;

constexpr bool ends_or_mark(char c) { return ends_record(c) || c == kMark; }
// The same as a table, for the skim.
constexpr auto kEndsOrMark = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = ends_or_mark(static_cast<char>(c)) ? 1 : 0;
    return table;
}();

// The first comma, CR, LF or end mark in [p, end), or end.
const char* record_or_data_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'),
                  mark = _mm_set1_epi8(kMark);
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, cr)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, mark)));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit))) return p + std::countr_zero(mask);
    }
#endif
    while (p < end && !ends_or_mark(*p)) ++p;
    return p;
}

// The first double quote or end mark in [p, end), or end.
const char* quote_or_data_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), mark = _mm_set1_epi8(kMark);
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, mark));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit))) return p + std::countr_zero(mask);
    }
    while (p < end && *p != '"' && *p != kMark) ++p;
    return p;
#else
    const char* q = closing_quote(p, end);
    const void* m = std::memchr(p, kMark, static_cast<std::size_t>(q - p));
    return m ? static_cast<const char*>(m) : q;
#endif
}

// The 64 bytes at p, one bit each: which are a comma, CR or LF; and whether any is an end
// mark.
struct Chunk {
    std::uint64_t separators = 0;
    bool mark = false;
};
Chunk chunk_at(const char* p) {
    Chunk c;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'),
                  mark = _mm_set1_epi8(kMark);
    __m128i marks = _mm_setzero_si128();
    for (std::ptrdiff_t i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i s =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, lf));
        c.separators |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(s))) << (16 * i);
        marks = _mm_or_si128(marks, _mm_cmpeq_epi8(v, mark));
    }
    c.mark = _mm_movemask_epi8(marks) != 0;
#else
    for (int i = 0; i < 64; ++i) {
        c.separators |= static_cast<std::uint64_t>(ends_record(p[i])) << i;
        c.mark = c.mark || p[i] == kMark;
    }
#endif
    return c;
}

// The file, opened to read every record: no descriptor when it is missing. A directory, a
// file that cannot be opened and a FIFO, device or socket are errors.
IoResult open_whole(const std::string& path, Fd& fd) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return {};
    if (S_ISDIR(st.st_mode)) return {EISDIR};
    if (IoResult r = open_for_reading(path, fd); !r.ok()) return r;
    if (!fd) return {errno != 0 ? errno : EACCES};
    return {};
}

}  // namespace

CodeTable::CodeTable(std::string_view letters) {
    row_of_.fill(kNone);
    std::int16_t rows = 0;
    // A double quote or an end mark is never the first character of a record.
    for (const char letter : letters)
        if (letter != '"' && letter != kMark && row_of_[byte(letter)] == kNone) row_of_[byte(letter)] = rows++;
    skim_row_ = row_of_;
    skim_row_[' '] = skim_row_['"'] = kLookCloser;
    found_.resize(static_cast<std::size_t>(rows) * 256);
    texts_.resize(found_.size());
}

void CodeTable::clear() {
    std::fill(found_.begin(), found_.end(), 0);
    for (std::string& text : texts_) text.clear();
    state_ = State::start;
    quoted_ = false;
    seen_ = 0;
    row_ = kNone;
    taking_ = 0;
    bytes_read_ = 0;
}

IoResult CodeTable::read(const std::string& path) {
    clear();
    Fd fd;
    if (IoResult r = open_whole(path, fd); !r.ok() || !fd) return r;
    const auto block = std::make_unique_for_overwrite<char[]>(kBlock);
    for (;;) {
        const ssize_t n = ::read(fd.get(), block.get(), kBlock);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            finish();
            return {error};
        }
        if (n == 0) break;
        bytes_read_ += static_cast<std::uint64_t>(n);
        if (!feed({block.get(), static_cast<std::size_t>(n)})) break;
    }
    finish();
    return {};
}

// The same reading rule as RecordMatch's, for every letter kept at once, with the end mark
// found on the way: a record is looked into only when its letter is kept and its code has
// no text yet; the rest are skimmed.
bool CodeTable::feed(std::string_view piece) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (p < end) {
        switch (state_) {
            case State::start: p = start(p, end); break;
            case State::head: p = head(p); break;
            case State::skip: p = skip(p, end); break;
            case State::take: p = take(p, end); break;
            case State::ended: return false;
        }
    }
    return state_ != State::ended;
}

// A record being taken that runs to the end of the data is complete there.
void CodeTable::finish() { state_ = State::ended; }

const char* CodeTable::start(const char* p, const char* end) {
    while (p < end && *p == ' ') ++p;
    if (p == end) return p;
    if (*p == kMark) {
        state_ = State::ended;
        return end;
    }
    if (ends_record(*p)) return p + 1;  // an empty record
    quoted_ = *p == '"';
    seen_ = 0;
    state_ = State::head;
    return quoted_ ? p + 1 : p;
}

const char* CodeTable::head(const char* p) {
    const char c = *p;
    if (c == kMark) {
        state_ = State::ended;
        return p + 1;
    }
    if (quoted_ ? c == '"' : ends_record(c)) {  // fewer than three characters
        state_ = State::start;
        return p + 1;
    }
    if (seen_ == 0) {
        row_ = row_of_[byte(c)];
        if (row_ == kNone) {
            state_ = State::skip;
            return p;
        }
    } else if (seen_ == 2) {
        if (found_[at(row_, c)] != 0) {
            state_ = State::skip;
            return p;
        }
        found_[at(row_, c)] = 1;  // the first record of the letter and code: its text follows
        taking_ = at(row_, c);
        state_ = State::take;
    }
    ++seen_;
    return p + 1;
}

const char* CodeTable::skip(const char* p, const char* end) {
    if (!quoted_) return skim(p, end);
    p = quote_or_data_end(p, end);
    if (p == end) return p;
    state_ = *p == kMark ? State::ended : State::start;
    return p + 1;
}

const char* CodeTable::take(const char* p, const char* end) {
    const char* e = quoted_ ? quote_or_data_end(p, end) : record_or_data_end(p, end);
    if (seen_ == 3 && p < e) {  // the fourth character, a separator, is no text
        ++p;
        seen_ = 4;
    }
    std::string& text = texts_[taking_];
    text.append(p, std::min(static_cast<std::size_t>(e - p), kKeptText - text.size()));
    if (e == end) return e;
    if (*e == kMark) {
        state_ = State::ended;
        return e + 1;
    }
    state_ = State::start;
    return quoted_ ? e + 1 : e;
}

// p is inside an unquoted record that is not taken (never at its start). A record starts
// after a comma, CR or LF that no other follows; one that starts with a letter not kept,
// or with a kept letter and a code that has its text, or that has fewer than three
// characters, ends at the next separator like the one skipped. Any other (blanks or a
// quote first, a code still to be found, a record the piece cuts) is left to the steps
// above, as is the chunk with an end mark.
const char* CodeTable::skim(const char* p, const char* end) {
    bool after_separator = false;  // the last byte of the chunk before
    for (; end - p >= 64; p += 64) {
        const Chunk chunk = chunk_at(p);
        if (chunk.mark) break;
        std::uint64_t starts =
            ((chunk.separators << 1) | static_cast<std::uint64_t>(after_separator)) & ~chunk.separators;
        after_separator = (chunk.separators >> 63) != 0;
        for (; starts != 0; starts &= starts - 1) {
            const char* r = p + std::countr_zero(starts);
            if (needs_steps(r, end)) {
                state_ = State::start;
                return r;
            }
        }
    }
    if (after_separator) {
        state_ = State::start;
        return p;
    }
    return skim_rest(p, end);
}

// What is left of the piece, record by record.
const char* CodeTable::skim_rest(const char* p, const char* end) {
    for (;;) {
        p = record_or_data_end(p, end);
        if (p == end) return p;
        if (*p == kMark) {
            state_ = State::ended;
            return p + 1;
        }
        do ++p;
        while (p < end && ends_record(*p));
        if (p == end || *p == kMark || needs_steps(p, end)) break;
    }
    state_ = State::start;
    return p;
}

// Whether the unquoted record at r (no end mark) is one that the steps must read.
bool CodeTable::needs_steps(const char* r, const char* end) const {
    const int row = skim_row_[byte(*r)];
    if (row == kNone) return false;
    if (row == kLookCloser || end - r < 3) return true;
    return (kEndsOrMark[byte(r[1])] | kEndsOrMark[byte(r[2])] | found_[at(row, r[2])]) == 0;
}

const std::string* CodeTable::find(char letter, char code) const {
    const int row = row_of_[byte(letter)];
    if (row == kNone || found_[at(row, code)] == 0) return nullptr;
    return &texts_[at(row, code)];
}

void CodeTable::add(char letter, char code, std::string_view text) {
    // A blank first is read past, a line end or an end mark cuts the record, and a comma
    // with a double quote cannot be stored: such a definition does not read back as one.
    auto cuts = [](char c) { return c == '\r' || c == '\n' || c == kMark; };
    if (letter == ' ' || cuts(letter) || cuts(code) || !definition_line(letter, code, text)) return;
    const int row = row_of_[byte(letter)];
    if (row == kNone || found_[at(row, code)] != 0) return;
    found_[at(row, code)] = 1;
    texts_[at(row, code)].assign(text.substr(0, kKeptText));
}

namespace {

// The reading rule over the whole data at once, counting the lines as it goes.
class WholeReading {
public:
    explicit WholeReading(std::string_view data) : data_(data.substr(0, data.find('\x1a'))) {}

    // The next record, empty ones included; false at the end of the data.
    bool next(CodeRecord& record) {
        skip_blanks();
        if (i_ >= data_.size()) return false;
        record.line = line_;
        const bool quoted = data_[i_] == '"';
        const std::size_t begin = quoted ? i_ + 1 : i_;
        std::size_t end = begin;
        if (quoted) {
            end = std::min(data_.find('"', begin), data_.size());
            pass(end);
            i_ = std::min(end + 1, data_.size());
            skip_blanks();
        } else {
            while (end < data_.size() && !ends_record(data_[end])) ++end;
            i_ = end;
        }
        record_ends();
        record.text.assign(data_.substr(begin, std::min(end - begin, kKeptText + 4)));
        return true;
    }

private:
    bool line_end_at(std::size_t at) const {
        return data_[at] == '\n' || (data_[at] == '\r' && (at + 1 >= data_.size() || data_[at + 1] != '\n'));
    }
    // Steps up to to, counting the lines that end on the way (CR LF, CR, LF).
    void pass(std::size_t to) {
        for (; i_ < to; ++i_)
            if (line_end_at(i_)) ++line_;
    }
    // One comma or line end, as the end of a record.
    void record_ends() {
        if (i_ >= data_.size()) return;
        if (data_[i_] == ',') {
            ++i_;
        } else if (data_[i_] == '\r' || data_[i_] == '\n') {
            const bool cr_lf = data_[i_] == '\r' && i_ + 1 < data_.size() && data_[i_ + 1] == '\n';
            pass(i_ + (cr_lf ? 2 : 1));
        }
    }
    void skip_blanks() {
        while (i_ < data_.size() && data_[i_] == ' ') ++i_;
    }

    std::string_view data_;
    std::size_t i_ = 0;
    std::uint64_t line_ = 1;
};

}  // namespace

std::vector<CodeRecord> code_records(std::string_view data) {
    std::vector<CodeRecord> records;
    WholeReading reading(data);
    for (CodeRecord r; reading.next(r);)
        if (!r.text.empty()) records.push_back(r);
    return records;
}

IoResult read_code_records(const std::string& path, std::vector<CodeRecord>& records, bool& present) {
    records.clear();
    present = false;
    // Missing, it has no records; unreadable, it is not read as empty, as a look-up reads it.
    Fd fd;
    if (IoResult r = open_whole(path, fd); !r.ok() || !fd) return r;
    present = true;
    dos::DosInput in(fd.get());
    std::string data;
    for (std::string_view w = in.window(); !w.empty(); w = in.window()) {
        data += w;
        in.consume(w.size());
    }
    if (in.read_error() != 0) return {in.read_error()};
    records = code_records(data);
    return {};
}

std::optional<std::string> definition_line(char letter, char code, std::string_view text) {
    std::string record;
    record += letter;
    record += ' ';
    record += code;
    record += ' ';
    record += text;
    const bool comma = record.find(',') != std::string::npos;
    if (comma && record.find('"') != std::string::npos) return std::nullopt;
    return (comma ? "\"" + record + "\"" : record) + "\r\n";
}

IoResult define(const std::string& path, char letter, char code, std::string_view text,
                const KeepWaiting& keep_waiting) {
    return define_all(path, {Definition{letter, code, std::string(text)}}, keep_waiting);
}

IoResult define_all(const std::string& path, const std::vector<Definition>& definitions,
                    const KeepWaiting& keep_waiting) {
    if (definitions.empty()) return {};
    std::string lines;
    for (const Definition& d : definitions) {
        const std::optional<std::string> line = definition_line(d.letter, d.code, d.text);
        if (!line) return {kCannotStore};
        lines += *line;
    }
    return append_text(path, lines, AppendRule{{}, 0, quote_left_open}, keep_waiting);
}

}  // namespace ledger
