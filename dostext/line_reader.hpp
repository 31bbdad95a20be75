// DOS text as the suite reads it: the one line reader (a line ends at CR, CR LF or a lone
// LF; byte 26 ends the data), in large blocks and bounded memory. The ledger library opens,
// locks and writes the files (ledger/file_safety.hpp) and reads both data files with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dos {

constexpr char kEndOfFile = 26;

// The bytes of a file descriptor or of memory, in large blocks, up to the first byte 26.
class DosInput {
public:
    explicit DosInput(int fd);  // not closed here
    explicit DosInput(std::string_view bytes);
    DosInput(const DosInput&) = delete;
    DosInput& operator=(const DosInput&) = delete;

    // The unread bytes of the current block, never past the end mark; empty at the end of
    // the data. Valid until the next call.
    std::string_view window();
    void consume(std::size_t n) { pos_ += n; }
    // Whether the data ended at a byte 26 (known once window() has come back empty).
    bool ended_at_mark() const { return mark_seen_; }
    // Bytes of data before the end mark, or in all; counted as far as read.
    std::uint64_t data_offset() const { return base_ + pos_; }
    // After the end of the data: whether anything but bytes 26, CR and LF follows the mark.
    // Reads on to the end of the file to find out.
    bool text_after_mark();
    // The errno of a read that failed (the data then ends there), else 0.
    int read_error() const { return error_; }

private:
    bool fill();

    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    const char* data_ = nullptr;
    std::size_t pos_ = 0, end_ = 0;  // the window within data_
    std::size_t raw_end_ = 0;        // bytes of the block, the end mark and what follows included
    std::uint64_t base_ = 0;         // file offset of data_[0]
    bool mark_seen_ = false, at_end_ = false;
    int text_after_ = -1;  // unknown, 0 or 1
    int error_ = 0;
};

// Lines of a DosInput. A line ends at CR, CR LF or a lone LF; a last line without a line
// end counts when it is not empty. At most keep bytes of a line are held: the rest is read
// past. Lines that lie whole in a block are handed out without a copy.
class DosLineReader {
public:
    DosLineReader(DosInput& in, std::size_t keep) : in_(in), keep_(keep) {}

    // The next line; false at the end of the data. Valid until the next call.
    bool next(std::string_view& line);
    // The next piece of a line, for copying lines of any length: complete is set on its
    // last piece (then the line end has been taken). False at the end of the data.
    bool next_piece(std::string_view& piece, bool& complete);
    // 1-based number of the line last handed out, and its full length.
    std::uint64_t line_number() const { return lines_; }
    std::uint64_t line_length() const { return length_; }
    // Once next() gave false: the number of the line on which an end mark stands when text
    // follows it, else 0.
    std::uint64_t hidden_from_line();

private:
    DosInput& in_;
    std::size_t keep_;
    std::string held_;
    std::uint64_t lines_ = 0, length_ = 0;
    bool skip_lf_ = false;       // the last piece ended at CR: an LF next belongs to it
    bool in_line_ = false;       // pieces of an unfinished line were handed out
    bool last_unended_ = false;  // the last line ended with the data, not a line end
};

}  // namespace dos
