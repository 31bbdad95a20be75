// recorder::expand_abbreviation over an arbitrary abbreviations file and answer.
// A look-up must give what a model of the record reading gives and leave the file as it
// was; a definition must add exactly one record line (letter, blank, code, blank, text,
// CR LF, with no NUL, CR, LF or 26 inside it) at the end of the file or over the 26s that
// close it (after CR LF when the last line had no line end), change no byte before it,
// and be found by a look-up as the model finds it.
//
// Input: byte 0 picks the field letter (bits 0-1: p, i, c, p) and whether the file is
// missing (bit 2); byte 1 is the length n of the answer that follows; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "recorder/abbreviations.hpp"

namespace {

// The text of the first record with this letter and code, read as the abbreviations file
// is read: blanks before a record skipped; an unquoted record ends at a comma, CR, CR LF
// or LF; a quoted one runs to the closing quote, then blanks and one comma or line end
// after it are taken; byte 26 ends the data.
std::optional<std::string> model_lookup(std::string_view bytes, char letter, char code) {
    const std::string_view d = bytes.substr(0, bytes.find('\x1a'));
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
    while (i < d.size()) {
        std::string r;
        while (i < d.size() && d[i] == ' ') ++i;
        if (i < d.size() && d[i] == '"') {
            ++i;
            while (i < d.size() && d[i] != '"') r += d[i++];
            if (i < d.size()) ++i;
            while (i < d.size() && d[i] == ' ') ++i;
            take_line_end();
        } else {
            while (i < d.size() && d[i] != ',' && d[i] != '\r' && d[i] != '\n') r += d[i++];
            take_line_end();
        }
        if (r.size() >= 3 && r[0] == letter && r[2] == code) return r.size() > 4 ? r.substr(4) : std::string();
    }
    return std::nullopt;
}

bool breaks_a_line(char c) { return c == '\0' || c == '\r' || c == '\n' || c == '\x1a'; }

void check_lookup(const std::string& path, const std::string& file, char letter, char code, const char* when) {
    std::string answer(1, code);
    sk::IoResult r = recorder::expand_abbreviation(letter, answer, path);
    FUZZ_CHECK(r.ok(), std::string(when) + ": a look-up failed: " + r.message());
    std::string want = model_lookup(file, letter, code).value_or(std::string(1, code));
    FUZZ_CHECK(answer == want, std::string(when) + ": look-up of " + fuzz::show(std::string(1, letter)) + " " +
                                   fuzz::show(std::string(1, code)) + " gave " + fuzz::show(answer) + ", want " +
                                   fuzz::show(want) + " in " + fuzz::show(file));
    FUZZ_CHECK(fuzz::read_file(path) == file, std::string(when) + ": a look-up changed the file");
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

    if (typed.size() == 1) {
        check_lookup(path, before, letter, typed[0], "look-up");
        if (missing) FUZZ_CHECK(fuzz::read_file(path).empty(), "a look-up created the file");
        return 0;
    }

    std::string answer = typed;
    sk::IoResult result = recorder::expand_abbreviation(letter, answer, path);
    const std::string after = fuzz::read_file(path);
    if (typed.find('/') != 1) {
        FUZZ_CHECK(answer == typed, "an answer that is no code changed to " + fuzz::show(answer));
        FUZZ_CHECK(after == before, "an answer that is no code changed the file");
        return 0;
    }

    FUZZ_CHECK(result.ok(), "a definition failed: " + result.message());
    // The end marks that close the file are written over; a last line without a line end
    // gets CR LF before the new record.
    std::string kept = before;
    while (!kept.empty() && kept.back() == '\x1a') kept.pop_back();
    if (!kept.empty() && kept.back() != '\r' && kept.back() != '\n') kept += "\r\n";
    FUZZ_CHECK(after.size() > kept.size() && after.compare(0, kept.size(), kept) == 0,
               "a definition changed bytes already in the file: before " + fuzz::show(before) + ", after " +
                   fuzz::show(after));
    const std::string added = after.substr(kept.size());
    FUZZ_CHECK(added.size() == typed.size() + 4, "the record added is " + fuzz::show(added) + " for " + fuzz::show(typed));
    FUZZ_CHECK(added[0] == letter && added[1] == ' ' && added[3] == ' ' && added.ends_with("\r\n"),
               "the record added is " + fuzz::show(added));
    for (std::size_t i = 0; i + 2 < added.size(); ++i) {
        FUZZ_CHECK(!breaks_a_line(added[i]), "the record added holds a line-breaking byte: " + fuzz::show(added));
    }
    // What was typed is kept byte for byte, except the bytes that cannot be stored.
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (i == 1) continue;
        const char stored = added[i == 0 ? 2 : i + 2];
        FUZZ_CHECK(stored == (breaks_a_line(typed[i]) ? ' ' : typed[i]),
                   "the record added is " + fuzz::show(added) + " for " + fuzz::show(typed));
    }
    FUZZ_CHECK(answer == added.substr(4, added.size() - 6),
               "the answer became " + fuzz::show(answer) + ", the record added is " + fuzz::show(added));
    check_lookup(path, after, letter, added[2], "after the definition");
    return 0;
}
