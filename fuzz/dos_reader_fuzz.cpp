// dos::DosLineReader over arbitrary file bytes, line for line against a model of the DOS
// text rules (a line ends at CR, CR LF or a lone LF; byte 26 ends the data; a last line
// without a line end counts when it is not empty), read from a file and from memory alike:
// the lines cut to what is kept, their full lengths and numbers, the line an end mark
// hides text from, and the bytes of data.
//
// Input: byte 0 picks the file (bits 0-1: 0 the bytes, 1 the bytes after 64 KiB less a
// little of filler, so that CR, LF and 26 straddle the reader's block end; bits 2-4 how
// far before it); byte 1 is how many bytes of a line are kept (255: all); the rest is
// the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "dostext/line_reader.hpp"
#include "ledger/file_safety.hpp"

namespace {

constexpr std::size_t kBlock = 65536;

struct Model {
    std::vector<std::string> lines;
    std::uint64_t hidden_from = 0;
    std::size_t data = 0;
};

Model model(std::string_view bytes) {
    Model m;
    m.lines = fuzz::dos_lines(bytes, &m.hidden_from);
    m.data = std::min(bytes.find('\x1a'), bytes.size());
    return m;
}

void check(dos::DosInput& in, const Model& m, std::size_t keep, const char* source) {
    dos::DosLineReader reader(in, keep);
    std::string_view line;
    for (std::size_t n = 0; n < m.lines.size(); ++n) {
        const std::string where = std::string(source) + ", line " + std::to_string(n + 1);
        FUZZ_CHECK(reader.next(line), where + ": the reader ended early");
        const std::string want = m.lines[n].substr(0, keep);
        FUZZ_CHECK(line == want, where + " gave " + fuzz::show(line.substr(0, 200)) + ", want " +
                                     fuzz::show(std::string_view(want).substr(0, 200)));
        FUZZ_CHECK(reader.line_number() == n + 1, where + ": numbered " + std::to_string(reader.line_number()));
        FUZZ_CHECK(
            reader.line_length() == m.lines[n].size(),
            where + ": length " + std::to_string(reader.line_length()) + ", want " + std::to_string(m.lines[n].size()));
    }
    FUZZ_CHECK(!reader.next(line), std::string(source) + ": a line after the model's last: " + fuzz::show(line));
    FUZZ_CHECK(!reader.next(line), std::string(source) + ": a line after the end");
    FUZZ_CHECK(in.data_offset() == m.data, std::string(source) + ": data ends at " + std::to_string(in.data_offset()) +
                                               ", want " + std::to_string(m.data));
    FUZZ_CHECK(reader.hidden_from_line() == m.hidden_from, std::string(source) + ": hidden from line " +
                                                               std::to_string(reader.hidden_from_line()) + ", want " +
                                                               std::to_string(m.hidden_from));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view input(reinterpret_cast<const char*>(raw), size);
    const std::size_t keep = raw[1] == 255 ? std::string::npos : raw[1];
    std::string content(input.substr(2));
    if ((raw[0] & 3) == 1) content.insert(0, std::string(kBlock - ((raw[0] >> 2) & 7), 'a'));
    const Model m = model(content);

    const std::string path = fuzz::scratch_path("reader.dat");
    fuzz::write_file(path, content);
    ledger::Fd fd;
    ledger::IoResult r = ledger::open_for_reading(path, fd);
    FUZZ_CHECK(r.ok() && fd, "cannot open the file: " + r.message());
    dos::DosInput from_file(fd.get());
    check(from_file, m, keep, "file");
    FUZZ_CHECK(from_file.read_error() == 0, "a read failed");

    dos::DosInput from_memory{std::string_view(content)};
    check(from_memory, m, keep, "memory");
    return 0;
}
