// The exporter's record reading: exporter::run_export on arbitrary ledgers, and on ledgers
// that end in a record built from arbitrary fields as the recorder builds it.
// Always: the status is 0 or 1, a failed run gives no output, every message is one line
// "pursexport: ..." in valid UTF-8, the same ledger read from a file through a tiny output
// spool gives the same status, messages and output, and every line that the reading's fast
// lane takes where it lies (ledger::common_record) the step-by-step reading takes the same
// way, without a warning. For a built record, with
// --skip-bad: the run succeeds and its last row or entry is the record's, its texts read
// back as they were stored.
//
// Input: byte 0 holds the options (bit 0 journal, bit 1 skip-bad, bit 2 a --year, bit 3
// build a record); with bit 3, bytes 1-9 make the record (month, day, sign and digit count
// of the amount, its digits from the next bytes, the lengths of person, item and category
// whose bytes follow); the rest is the ledger, or its lines between the header and the
// record.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "exporter/formats.hpp"
#include "exporter/run.hpp"
#include "fuzz_support.hpp"
#include "ledger/record.hpp"

namespace {

const std::string kHeader = "Cash expenses of 2024\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

void check_messages(const std::string& messages) {
    FUZZ_CHECK(valid_utf8(messages), "messages not in UTF-8: " + fuzz::show(messages));
    std::size_t start = 0;
    while (start < messages.size()) {
        const std::size_t end = messages.find('\n', start);
        FUZZ_CHECK(end != std::string::npos, "a message without its line end: " + fuzz::show(messages.substr(start)));
        FUZZ_CHECK(messages.compare(start, 12, "pursexport: ") == 0,
                   "a message " + fuzz::show(messages.substr(start, end - start)));
        start = end + 1;
    }
}

// Each line of the data, up to its first end mark, at the start of a block that leaves room
// for the fast lane: what it takes, the step-by-step reading takes the same.
void check_fast_lane(std::string_view data, int year) {
    data = data.substr(0, std::min(data.find('\x1a'), data.size()));
    for (std::size_t start = 0; start < data.size();) {
        const std::size_t end = std::min(data.find_first_of("\r\n", start), data.size());
        const std::string line(data.substr(start, end - start));
        const std::string ending = end == data.size() ? "\r\n"
                                   : data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n'
                                       ? "\r\n"
                                       : std::string(1, data[end]);
        const std::string block = line + ending + std::string(ledger::kCommonBlock, ' ');
        ledger::RecordView fast, general;
        std::size_t length = 0;
        if (const std::size_t used = ledger::common_record(block, year, fast, length); used != 0) {
            std::string amount, reason, warning;
            const bool read = ledger::parse_record(line, year, general, amount, reason, warning);
            FUZZ_CHECK(read && warning.empty() && used == line.size() + ending.size() && length == line.size(),
                       "the fast lane took " + fuzz::show(line) + ", the step-by-step reading: " + reason + warning);
            FUZZ_CHECK(fast.month == general.month && fast.day == general.day && fast.amount == general.amount &&
                           fast.person == general.person && fast.item == general.item &&
                           fast.category == general.category,
                       "the fast lane read " + fuzz::show(line) + " otherwise");
        }
        start = end + ending.size();
        if (end == data.size()) break;
    }
}

// The same export from a file, its output spilled to a temporary file almost at once.
exporter::Outcome from_file(const std::string& data, const exporter::Options& options) {
    const std::string path = fuzz::scratch_path("purslog.dat");
    const std::string out_path = fuzz::scratch_path("out");
    fuzz::write_file(path, data);
    exporter::Outcome outcome;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0, "cannot open the ledger");
    {
        ledger::LedgerReader in(fd, exporter::kLongestLine);
        exporter::Spool spool(64);
        exporter::Export run(options, spool, [&](const std::string& m) { outcome.messages += m; });
        run.add(in, "purslog.dat");
        outcome.status = run.finish();
        if (outcome.status == 0) {
            const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            FUZZ_CHECK(out >= 0 && spool.copy_to(out), "the spool cannot be written out");
            ::close(out);
            outcome.output = fuzz::read_file(out_path);
        }
    }
    ::close(fd);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view input(reinterpret_cast<const char*>(raw), size);
    exporter::Options options;
    options.write.format = raw[0] & 1 ? exporter::Format::journal : exporter::Format::csv;
    options.read.skip_bad = (raw[0] & 2) != 0;
    if (raw[0] & 4) options.read.year = 2028;
    const bool build = (raw[0] & 8) != 0;

    std::string data;
    ledger::Record want;
    if (!build) {
        data = std::string(input.substr(1));
    } else {
        if (size < 10) return 0;
        options.read.skip_bad = true;
        want.year = options.read.year.value_or(2024);
        want.month = raw[1] % 12 + 1;
        want.day = raw[2] % ledger::days_in_month(want.month, want.year) + 1;
        std::size_t pos = 10;
        auto take = [&](std::size_t n) {
            n = std::min(n, size - pos);
            std::string s(input.substr(pos, n));
            pos += n;
            return s;
        };
        // An amount as the recorder stores it: digits, no leading zero, two decimals.
        std::string digits;
        for (char c : take(raw[3] % 10 + 3)) digits += static_cast<char>('0' + static_cast<unsigned char>(c) % 10);
        while (digits.size() > 3 && digits[0] == '0') digits.erase(0, 1);
        if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
        std::string amount = digits.substr(0, digits.size() - 2) + "." + digits.substr(digits.size() - 2);
        if ((raw[4] & 1) && amount.find_first_not_of("0.") != std::string::npos) amount.insert(0, "-");
        want.amount = amount;
        const std::string person = take(raw[5] % 25), item = take(raw[6] % 13), category = take(raw[7] % 13);
        auto stored = [](const std::string& text) {
            std::string s = ledger::file_safe(text);
            const std::size_t a = s.find_first_not_of(std::string_view(" \0", 2));
            if (a == std::string::npos) return std::string();
            return s.substr(a, s.find_last_not_of(std::string_view(" \0", 2)) - a + 1);
        };
        want.person = stored(person);
        want.item = stored(item);
        want.category = stored(category);

        std::string middle(input.substr(pos));
        for (char& c : middle)
            if (c == '\x1a') c = ' ';
        const std::string day = std::to_string(want.day);
        const ledger::RecordFields fields{ledger::month_field(want.month),
                                          ledger::day_field(want.day < 10 ? " " + day : day),
                                          ledger::amount_field(amount),
                                          ledger::text_field(person, ledger::kPersonWidth),
                                          ledger::text_field(item, ledger::kItemWidth),
                                          ledger::text_field(category, ledger::kCategoryWidth)};
        data = kHeader + middle + "\r\n" + ledger::record_line(fields);
    }

    check_fast_lane(data, options.read.year.value_or(2024));
    const exporter::Outcome outcome = exporter::run_export({{"purslog.dat", data}}, options);
    FUZZ_CHECK(outcome.status == 0 || outcome.status == 1, "status " + std::to_string(outcome.status));
    if (outcome.status != 0) FUZZ_CHECK(outcome.output.empty(), "a failed run gave output");
    check_messages(outcome.messages);

    const exporter::Outcome again = from_file(data, options);
    FUZZ_CHECK(again.status == outcome.status && again.messages == outcome.messages && again.output == outcome.output,
               "from a file: status " + std::to_string(again.status) + " messages " + fuzz::show(again.messages) +
                   ", from memory: status " + std::to_string(outcome.status) + " messages " +
                   fuzz::show(outcome.messages));

    if (build) {
        FUZZ_CHECK(outcome.status == 0, "a ledger ending in a record failed: " + fuzz::show(outcome.messages));
        // The record as the writer gives it after another one, and as the only one.
        const std::unique_ptr<exporter::FormatWriter> alone = exporter::make_writer(options.write);
        const std::string only = alone->entry(want);
        const std::unique_ptr<exporter::FormatWriter> after = exporter::make_writer(options.write);
        after->entry(want);
        const std::string last = after->entry(want);
        const bool ends = outcome.output.size() >= last.size() &&
                          outcome.output.compare(outcome.output.size() - last.size(), last.size(), last) == 0;
        FUZZ_CHECK(
            ends || outcome.output == only,
            "the record's " + fuzz::show(last) + " is not at the end of " +
                fuzz::show(outcome.output.substr(outcome.output.size() > 400 ? outcome.output.size() - 400 : 0)));
    }
    return 0;
}
