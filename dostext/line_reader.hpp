// DOS text as the suite reads it: the one line reader (a line ends at CR, CR LF or a lone
// LF; byte 26 ends the data), in large blocks and bounded memory. The ledger library opens,
// locks and writes the files (ledger/file_safety.hpp) and reads both data files with it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dos {

constexpr char kEndOfFile = 26;

// Where the first CR or LF of the n bytes at p is, or n: sixteen bytes a step where the
// processor compares them so (SSE2), else by two searches.
inline std::size_t line_end(const char* p, std::size_t n) {
#if defined(__SSE2__)
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int ends = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
        if (ends != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(ends)));
    }
    for (; i < n; ++i)
        if (p[i] == '\r' || p[i] == '\n') return i;
    return n;
#else
    const void* cr = std::memchr(p, '\r', n);
    const std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : n;
    const void* lf = std::memchr(p, '\n', end);
    return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : end;
#endif
}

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
    // The unread bytes of the current block as they are, empty when it is used up.
    std::string_view rest() const { return {data_ + pos_, end_ - pos_}; }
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

    // The next line; false at the end of the data. Valid until the next call. A line that
    // lies whole in the current block, its line end too, is handed out here.
    bool next(std::string_view& line) {
        if (!skip_lf_ && !in_line_) {
            const std::string_view w = in_.rest();
            const std::size_t end = line_end(w.data(), w.size());
            // A CR at the block's end may have its LF in the next one.
            if (end < w.size() && (w[end] == '\n' || end + 1 < w.size())) {
                in_.consume(end + (w[end] == '\r' && w[end + 1] == '\n' ? 2 : 1));
                ++lines_;
                length_ = end;
                last_unended_ = false;
                line = w.substr(0, end < keep_ ? end : keep_);
                return true;
            }
        }
        return next_across(line);
    }
    // The unread bytes of the current block when the next line starts there, else empty
    // (then next() reads on), for a caller that reads lines as they lie there.
    std::string_view block() const { return skip_lf_ || in_line_ ? std::string_view{} : in_.rest(); }
    // Takes the next line as such a caller read it from block(): length bytes, then its
    // line end, used bytes in all.
    void take_line(std::size_t length, std::size_t used) {
        in_.consume(used);
        ++lines_;
        length_ = length;
        last_unended_ = false;
    }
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
    // next() for the line that is not whole in the block (or the end of the data).
    bool next_across(std::string_view& line);

    DosInput& in_;
    std::size_t keep_;
    std::string held_;
    std::uint64_t lines_ = 0, length_ = 0;
    bool skip_lf_ = false;       // the last piece ended at CR: an LF next belongs to it
    bool in_line_ = false;       // pieces of an unfinished line were handed out
    bool last_unended_ = false;  // the last line ended with the data, not a line end
};

}  // namespace dos
