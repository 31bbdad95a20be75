/*
 * Splits the text of a batch into entries of five answers, and notes a problem for a line with any
 * other count. read_batch cuts the lines and read_line judges them one by one, so a bad line does
 * not stop those after it.
 */
#include "adder/batch.hpp"

namespace adder {

namespace {

// Only spaces count as blanks: a line of four tabs, split at tabs, is five empty answers and
// becomes an entry.
bool passed_over(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos || line[first] == '#';
}

std::string separator_name(char separator) {
    if (separator == '\t') return "tabs";
    return "'" + std::string(1, separator) + "'";
}

void read_line(std::string_view line, std::uint64_t number, char separator, Batch& batch) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (passed_over(line)) return;
    Entry entry;
    entry.line = number;
    std::size_t count = 0;
    for (std::size_t from = 0;; ++count) {
        const std::size_t at = line.find(separator, from);
        if (count < entry.answers.size()) {
            entry.answers[count] = std::string(line.substr(from, at == std::string_view::npos ? at : at - from));
        }
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    // The loop leaves before counting the last answer: "a;b" split at ";" breaks with count 1, and
    // this makes it 2. Answers past the fifth are counted for the message but not stored.
    ++count;
    if (count != entry.answers.size()) {
        batch.problems.push_back({number, std::to_string(count) + (count == 1 ? " answer" : " answers") +
                                              ", where a transaction has 5 (date, amount, person, item, category) "
                                              "separated by " +
                                              separator_name(separator)});
        return;
    }
    batch.entries.push_back(std::move(entry));
}

}  // namespace

Batch read_batch(std::string_view data, char separator) {
    Batch batch;
    std::uint64_t number = 0;
    while (!data.empty()) {
        const std::size_t end = data.find('\n');
        // Lines that are passed over are numbered too, so a message gives the line's place in the
        // file.
        ++number;
        read_line(data.substr(0, end), number, separator, batch);
        if (end == std::string_view::npos) break;
        data.remove_prefix(end + 1);
    }
    return batch;
}

}  // namespace adder
