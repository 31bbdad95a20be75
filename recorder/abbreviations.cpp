#include "recorder/abbreviations.hpp"

#include "screenkit/text.hpp"

namespace recorder {

namespace {

constexpr int kCR = '\r';
constexpr int kLF = '\n';

// After a CR, takes the LF of a CR LF line end.
void finish_line_end(sk::DosReader& in, int c) {
    if (c == kCR && in.peek() == kLF) in.get();
}

// Reads the next record into record. Leading blanks are skipped. An unquoted record ends
// at a comma or a line end (CR LF, CR or LF), which are taken; a quoted one runs to the
// closing quote, commas and line ends included, and the blanks and then one comma or line
// end after it are taken. Reads each byte with a single get(): a look-up reads the whole
// file every time.
void read_record(sk::DosReader& in, std::string& record) {
    record.clear();
    int c = in.get();
    while (c == ' ') c = in.get();
    if (c == '"') {
        for (c = in.get(); c >= 0 && c != '"'; c = in.get()) record += static_cast<char>(c);
        while (in.peek() == ' ') in.get();
        c = in.peek();
        if (c == ',' || c == kCR || c == kLF) {
            in.get();
            finish_line_end(in, c);
        }
        return;
    }
    for (; c >= 0; c = in.get()) {
        if (c == ',') return;
        if (c == kCR || c == kLF) {
            finish_line_end(in, c);
            return;
        }
        record += static_cast<char>(c);
    }
}

}  // namespace

sk::IoResult expand_abbreviation(char field_letter, std::string& answer, const std::string& file) {
    if (answer.size() == 1) {
        sk::DosReader in(file);
        std::string record;
        while (!in.eof()) {
            read_record(in, record);
            if (record.size() >= 3 && record[0] == field_letter && record[2] == answer[0]) {
                answer = sk::mid(record, 5);
                return {};
            }
        }
        return {};
    }
    if (sk::find(answer, "/") != 2) return {};

    const std::string code = sk::file_safe(sk::left(answer, 1));
    const std::string text = sk::file_safe(sk::mid(answer, 3));
    std::string line;
    line += field_letter;
    line += ' ' + code + ' ' + text + "\r\n";
    sk::IoResult result = sk::append_dos(file, line);
    answer = text;
    return result;
}

}  // namespace recorder
