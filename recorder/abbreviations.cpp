#include "recorder/abbreviations.hpp"

#include "screenkit/text.hpp"

namespace recorder {

namespace {

constexpr int kCR = '\r';
constexpr int kLF = '\n';

// Takes a line end at the reader's position: CR LF, a lone CR or a lone LF.
bool take_line_end(sk::DosReader& in) {
    int c = in.peek();
    if (c == kLF) {
        in.get();
        return true;
    }
    if (c != kCR) return false;
    in.get();
    if (in.peek() == kLF) in.get();
    return true;
}

// Reads the next record into record. Leading blanks are skipped. An unquoted record ends
// at a comma or a line end, which are taken; a quoted one runs to the closing quote (commas
// and line ends included), and blanks and then one comma or line end after it are taken.
void read_record(sk::DosReader& in, std::string& record) {
    record.clear();
    while (in.peek() == ' ') in.get();
    if (in.peek() == '"') {
        in.get();
        for (int c = in.get(); c >= 0 && c != '"'; c = in.get()) record += static_cast<char>(c);
        while (in.peek() == ' ') in.get();
        if (in.peek() == ',') {
            in.get();
        } else {
            take_line_end(in);
        }
        return;
    }
    for (int c = in.peek(); c >= 0; c = in.peek()) {
        if (c == ',') {
            in.get();
            return;
        }
        if (take_line_end(in)) return;
        record += static_cast<char>(in.get());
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
