#include "ledger/abbreviations.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <bit>
#include <cstring>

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
    for (std::string_view w = in.window(); !w.empty() && !found; w = in.window()) {
        in.consume(w.size());
        found = match.feed(w);
    }
    if (found || match.finish()) {
        found = true;
        text = match.text();
    }
    return {};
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
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return {};
    if (S_ISDIR(st.st_mode)) return {EISDIR};
    Fd fd;
    if (IoResult r = open_for_reading(path, fd); !r.ok()) return r;
    if (!fd) return {errno != 0 ? errno : EACCES};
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
