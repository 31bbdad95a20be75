/*
 * Splits DOS bytes into lines in two layers: DosInput offers a window on one block, cut at the
 * first end mark, and DosLineReader takes lines or pieces from it and consumes what it used.
 * Reading a new block from a descriptor overwrites the old one, so earlier views into it die. The
 * question about text after the mark comes last, since answering it uses up the input.
 */
#include "dostext/line_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dos {

namespace {

constexpr std::size_t kBlock = 65536;

}  // namespace

// ---- reading ----

DosInput::DosInput(int fd) : fd_(fd), buffer_(new char[kBlock]) { data_ = buffer_.get(); }

DosInput::DosInput(std::string_view bytes) {
    // The bytes are viewed, not copied, so they must outlive this object.
    data_ = bytes.data();
    raw_end_ = bytes.size();
    const void* mark = std::memchr(bytes.data(), kEndOfFile, bytes.size());
    end_ = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - bytes.data()) : bytes.size();
    mark_seen_ = mark != nullptr;
    at_end_ = true;
}

bool DosInput::fill() {
    if (at_end_ || mark_seen_ || fd_ < 0) return false;
    for (;;) {
        ssize_t n = ::read(fd_, buffer_.get(), kBlock);
        if (n > 0) {
            // Adds the old window's length before end_ changes, so data_offset() keeps counting:
            // after one full block without a mark, base_ is 65536.
            base_ += end_;
            pos_ = 0;
            raw_end_ = static_cast<std::size_t>(n);
            const void* mark = std::memchr(buffer_.get(), kEndOfFile, raw_end_);
            end_ = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.get()) : raw_end_;
            mark_seen_ = mark != nullptr;
            if (end_ > 0) return true;
            return false;
        }
        if (n < 0 && errno == EINTR) continue;
        // The end of the file, or a fault: the data ends here.
        if (n < 0) error_ = errno;
        base_ += end_;
        pos_ = end_ = raw_end_ = 0;
        at_end_ = true;
        return false;
    }
}

std::string_view DosInput::window() {
    if (pos_ >= end_ && !fill()) return {};
    return {data_ + pos_, end_ - pos_};
}

bool DosInput::text_after_mark() {
    if (text_after_ >= 0) return text_after_ == 1;
    if (!mark_seen_) return false;
    auto has_text = [](const char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = p[i];
            if (c != kEndOfFile && c != '\r' && c != '\n') return true;
        }
        return false;
    };
    text_after_ = has_text(data_ + end_, raw_end_ - end_) ? 1 : 0;
    while (text_after_ == 0 && fd_ >= 0 && !at_end_) {
        ssize_t n = ::read(fd_, buffer_.get(), kBlock);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text_after_ = has_text(buffer_.get(), static_cast<std::size_t>(n)) ? 1 : 0;
    }
    at_end_ = true;
    // Moves the consumed count into base_ before clearing it, so data_offset() stays the same.
    base_ += pos_;
    pos_ = end_ = raw_end_ = 0;
    return text_after_ == 1;
}

bool DosLineReader::next_piece(std::string_view& piece, bool& complete) {
    std::string_view w = in_.window();
    if (skip_lf_ && !w.empty()) {
        skip_lf_ = false;
        if (w.front() == '\n') {
            in_.consume(1);
            w = in_.window();
        }
    }
    if (w.empty()) {
        if (!in_line_) return false;
        in_line_ = false;
        last_unended_ = true;
        // The text went out before the data ended, so an empty piece closes the line: "abc"
        // without a line end gives "abc", then this.
        piece = {};
        complete = true;
        return true;
    }
    const std::size_t end = line_end(w.data(), w.size());
    if (end < w.size()) {
        piece = w.substr(0, end);
        // The LF of a CR LF goes with it; one that may be in the next block, once it is read.
        const bool cr_lf = w[end] == '\r' && end + 1 < w.size() && w[end + 1] == '\n';
        // A CR as the window's last byte ends the line now; the next call drops an LF if one comes
        // first.
        skip_lf_ = w[end] == '\r' && end + 1 == w.size();
        in_.consume(end + (cr_lf ? 2 : 1));
        complete = true;
        in_line_ = false;
        last_unended_ = false;
        return true;
    }
    piece = w;
    in_.consume(w.size());
    complete = false;
    in_line_ = true;
    return true;
}

bool DosLineReader::next_across(std::string_view& line) {
    std::string_view piece;
    bool complete = false;
    if (!next_piece(piece, complete)) return false;
    ++lines_;
    length_ = piece.size();
    if (complete) {
        line = piece.substr(0, keep_);
        return true;
    }
    // Copied because the next read may overwrite the block. With keep_ 4, pieces "abc" and "defg"
    // give the line "abcd" and length 7.
    held_.assign(piece.substr(0, keep_));
    while (!complete && next_piece(piece, complete)) {
        length_ += piece.size();
        if (held_.size() < keep_) held_.append(piece.substr(0, keep_ - held_.size()));
    }
    line = held_;
    return true;
}

std::uint64_t DosLineReader::hidden_from_line() {
    if (!in_.ended_at_mark() || !in_.text_after_mark()) return 0;
    return last_unended_ ? lines_ : lines_ + 1;
}

}  // namespace dos
