#include "ledger/abbreviations.hpp"

#include <cstring>

namespace ledger {

namespace {

// The first of comma, CR and LF in w, or w.size().
std::size_t record_end(std::string_view w) {
    std::size_t end = w.size();
    for (char c : {',', '\r', '\n'}) {
        if (const void* p = std::memchr(w.data(), c, end)) end = static_cast<std::size_t>(static_cast<const char*>(p) - w.data());
    }
    return end;
}

// Records of the file, one after the other, as the reading rule takes them.
class RecordReader {
public:
    explicit RecordReader(DosInput& in) : in_(in) {}

    // The next record, at most keep bytes of it; false at the end of the data.
    bool next(std::string& record, std::size_t keep) {
        record.clear();
        std::string_view w = skip_blanks();
        if (w.empty()) return false;
        auto keep_part = [&](std::string_view part) {
            if (record.size() < keep) record.append(part.substr(0, keep - record.size()));
        };
        if (w.front() == '"') {
            in_.consume(1);
            open_quote_ = true;
            for (w = in_.window(); !w.empty(); w = in_.window()) {
                const void* q = std::memchr(w.data(), '"', w.size());
                const std::size_t end = q ? static_cast<std::size_t>(static_cast<const char*>(q) - w.data()) : w.size();
                keep_part(w.substr(0, end));
                in_.consume(q ? end + 1 : end);
                if (q) {
                    open_quote_ = false;
                    break;
                }
            }
            w = skip_blanks();
            if (!w.empty() && (w.front() == ',' || w.front() == '\r' || w.front() == '\n')) take_end(w.front());
            return true;
        }
        for (; !w.empty(); w = in_.window()) {
            const std::size_t end = record_end(w);
            keep_part(w.substr(0, end));
            if (end < w.size()) {
                const char c = w[end];
                in_.consume(end);
                take_end(c);
                break;
            }
            in_.consume(end);
        }
        return true;
    }

    // Whether the last record began with a double quote that the data never closed: it runs
    // to the end of the data, and would take in whatever is written after it.
    bool open_quote() const { return open_quote_; }

private:
    std::string_view skip_blanks() {
        std::string_view w = in_.window();
        while (!w.empty() && w.front() == ' ') {
            std::size_t n = 0;
            while (n < w.size() && w[n] == ' ') ++n;
            in_.consume(n);
            w = in_.window();
        }
        return w;
    }

    // Takes the comma or line end c at the front of the window; a CR takes the LF after it.
    void take_end(char c) {
        in_.consume(1);
        if (c == '\r') {
            std::string_view w = in_.window();
            if (!w.empty() && w.front() == '\n') in_.consume(1);
        }
    }

    DosInput& in_;
    bool open_quote_ = false;
};

// The quote that closes a quoted record the data leaves open; reading it then gives the
// same text as before, and what follows is a record of its own.
std::string closing_quote(DosInput& in) {
    RecordReader reader(in);
    std::string record;
    while (reader.next(record, 0)) {
    }
    return reader.open_quote() ? "\"" : "";
}

}  // namespace

IoResult look_up(const std::string& path, char letter, char code, std::string& text, bool& found) {
    found = false;
    Fd fd;
    if (IoResult r = open_for_reading(path, fd); !r.ok()) return r;
    DosInput in(fd.get());
    RecordReader reader(in);
    std::string record;
    while (reader.next(record, kKeptText + 4)) {
        if (record.size() >= 3 && record[0] == letter && record[2] == code) {
            text = record.size() > 4 ? record.substr(4) : std::string();
            found = true;
            return {};
        }
    }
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
    const std::optional<std::string> line = definition_line(letter, code, text);
    if (!line) return {kCannotStore};
    return append_text(path, *line, AppendRule{{}, 0, closing_quote}, keep_waiting);
}

}  // namespace ledger
