// sk::DosReader over arbitrary file bytes, step for step against a model of the DOS text
// rules (a line ends at CR, one LF after it belongs to the line end, byte 26 ends the
// data). A missing file and a directory read as empty.
//
// Input: byte 0 picks the file (bit 0-1: 0 the bytes, 1 the bytes after 64 KiB less a
// little of filler, so that CR, LF and 26 straddle the reader's buffer end, 2 a missing
// file, 3 a directory); byte 1 is the count n of operation bytes that follow; the rest is
// the file. Each operation byte: bits 0-1 read_line / peek / get / eof, bits 2-7 the
// max_keep of read_line (63: no limit). When the operations run out, lines are read to
// the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "screenkit/dosfile.hpp"

namespace {

constexpr std::size_t kReaderBuffer = 65536;

struct Model {
    std::string data;  // what can be read: the bytes before the first 26
    std::size_t pos = 0;

    explicit Model(std::string_view bytes) : data(bytes.substr(0, bytes.find('\x1a'))) {}
    int peek() const { return pos < data.size() ? static_cast<unsigned char>(data[pos]) : -1; }
    int get() { return pos < data.size() ? static_cast<unsigned char>(data[pos++]) : -1; }
    bool eof() const { return pos >= data.size(); }
    std::string read_line(std::size_t keep) {
        std::string line;
        while (pos < data.size()) {
            char c = data[pos++];
            if (c == '\r') {
                if (pos < data.size() && data[pos] == '\n') ++pos;
                break;
            }
            if (line.size() < keep) line += c;
        }
        return line;
    }
};

std::string where(std::size_t step, const Model& m) {
    return "step " + std::to_string(step) + ", model position " + std::to_string(m.pos) + " of " +
           std::to_string(m.data.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view input(reinterpret_cast<const char*>(raw), size);
    const int mode = raw[0] & 3;
    const std::size_t op_count = std::min<std::size_t>(raw[1], size - 2);
    const std::string_view ops = input.substr(2, op_count);
    std::string content(input.substr(2 + op_count));

    std::string path = fuzz::scratch_path("reader.dat");
    if (mode == 1) {
        std::size_t before = (raw[0] >> 2) % 8;  // the bytes start this far before the buffer end
        content.insert(0, std::string(kReaderBuffer - before, 'a'));
    }
    if (mode <= 1) {
        fuzz::write_file(path, content);
    } else if (mode == 2) {
        fuzz::remove_file(path);
        content.clear();
    } else {
        path = fuzz::scratch_dir();
        content.clear();
    }

    sk::DosReader reader(path);
    Model model(content);
    std::size_t step = 0;
    for (unsigned char op : ops) {
        ++step;
        switch (op & 3) {
            case 0: {
                std::size_t keep = (op >> 2) == 63 ? std::string::npos : (op >> 2);
                std::string got = reader.read_line(keep);
                std::string want = model.read_line(keep);
                FUZZ_CHECK(got == want, where(step, model) + ": read_line gave " + fuzz::show(got) + ", want " +
                                            fuzz::show(want));
                break;
            }
            case 1: {
                int got = reader.peek();
                FUZZ_CHECK(got == model.peek(), where(step, model) + ": peek gave " + std::to_string(got));
                break;
            }
            case 2: {
                int got = reader.get();
                int want = model.get();
                FUZZ_CHECK(got == want, where(step, model) + ": get gave " + std::to_string(got) + ", want " +
                                            std::to_string(want));
                break;
            }
            default: {
                bool got = reader.eof();
                FUZZ_CHECK(got == model.eof(), where(step, model) + ": eof gave " + std::to_string(got));
                break;
            }
        }
    }
    // The rest, line by line: every line read takes at least one byte, so this ends.
    std::size_t lines = 0;
    while (!model.eof()) {
        FUZZ_CHECK(!reader.eof(), where(step, model) + ": eof before the end of the data");
        std::string got = reader.read_line();
        std::string want = model.read_line(std::string::npos);
        FUZZ_CHECK(got == want, where(step, model) + ": line " + std::to_string(lines) + " gave " + fuzz::show(got) +
                                    ", want " + fuzz::show(want));
        ++lines;
    }
    FUZZ_CHECK(reader.eof(), where(step, model) + ": data after the model's end");
    FUZZ_CHECK(reader.read_line().empty() && reader.get() == -1 && reader.peek() == -1,
               "reading past the end gives something");
    return 0;
}
