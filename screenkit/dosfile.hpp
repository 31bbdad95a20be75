// DOS text files: a sequential reader (a line ends at CR, an LF after the CR belongs to the
// line end, byte 26 ends the data; a file that cannot be opened reads as empty) and the two
// ways the programs write: append, and replace the whole file. Both writers are synced
// before they return and leave the file as it was when they fail.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace sk {

constexpr char kEndOfFile = 26;

class DosReader {
public:
    explicit DosReader(const std::string& path);
    ~DosReader();
    DosReader(const DosReader&) = delete;
    DosReader& operator=(const DosReader&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // True when no byte is left or the next byte is 26.
    bool eof() { return peek() < 0; }
    // The next byte (0-255) without taking it; -1 at the end of the data.
    int peek();
    int get();
    // Bytes up to CR; the CR and one LF right after it are dropped, nothing is trimmed.
    // Stops before a byte 26. At most max_keep bytes are kept: the rest of the line is
    // read past without being held.
    std::string read_line(std::size_t max_keep = std::numeric_limits<std::size_t>::max());

private:
    bool fill();

    int fd_ = -1;
    char buffer_[65536];
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

// 0, or the errno of the step that failed.
struct IoResult {
    int error = 0;
    bool ok() const { return error == 0; }
    std::string message() const;  // the system's wording of the error
};

// Adds the bytes at the end of the file, over the bytes 26 that end it; after a last line
// without a line end, CR LF comes first. A missing file is created. On a failed or short
// write the file is put back as it was. A file that is missing or empty gets first_lines
// in front of the bytes, decided under the same lock as the write. Appends from several processes at once are
// taken one after the other (an exclusive flock while the file is open).
IoResult append_dos(const std::string& path, std::string_view bytes, std::string_view first_lines = {});

// Writes the bytes to a temporary file beside the file and renames it over the file,
// keeping the old file's permissions. On failure the old file is untouched.
IoResult replace_file(const std::string& path, std::string_view bytes);

}  // namespace sk
