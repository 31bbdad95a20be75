// DOS text files as the suite keeps them: the one line reader (a line ends at CR, CR LF or
// a lone LF; byte 26 ends the data), and the safe ways to open, lock and replace a file.
// ledger_file.hpp and abbreviations.hpp build the two data files on these; record.hpp owns
// what a ledger line holds.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ledger {

constexpr char kEndOfFile = 26;

// 0, an errno value, or one of the refusals below.
struct IoResult {
    int error = 0;
    bool ok() const { return error == 0; }
    std::string message() const;  // the system's wording, or the refusal's
};
constexpr int kNotRegularFile = -1;  // a FIFO, device or socket where a file belongs
constexpr int kUnsafeLink = -2;      // a link planted in a shared sticky directory
constexpr int kGaveUpWaiting = -3;   // another program held the lock, and the caller gave up
constexpr int kCannotStore = -4;     // a text the file format cannot hold as typed
constexpr int kOwnerNotKept = -5;    // a rewrite could not give the file its owner back

// Asked again and again while another program holds a file's lock: true to try once more,
// false to give up. It paces the tries itself (the recorder waits for a key meanwhile).
using KeepWaiting = std::function<bool()>;

// A file descriptor closed when it goes out of scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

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

// ---- opening, locking and replacing files ----

// Refuses a symbolic link at path (or one it leads to) that lies in a world-writable sticky
// directory and belongs neither to this user nor to the directory's owner: the rule of the
// kernel's fs.protected_symlinks, so that nobody can plant a link to another's file in /tmp.
IoResult check_links(const std::string& path);

// Opens a file for reading. A missing file, or a directory, reads as empty (fd stays -1,
// ok); a FIFO, device or socket is refused at once without being opened for long.
IoResult open_for_reading(const std::string& path, Fd& fd);

// Opens (flags: O_RDWR, maybe O_CREAT) and locks a regular file for a change: the links
// checked, the exclusive flock taken without ever blocking (keep_waiting is asked while it
// is busy; none gives up at once), and, once locked, the file checked to be still the one
// at the path (a new year may have renamed another into place), else opened again.
// st gets the file's status.
IoResult open_locked(const std::string& path, int flags, const KeepWaiting& keep_waiting, Fd& fd, struct stat& st);

// A new file beside a target that takes the target's place in one rename. The bytes go to
// an unnamed file (O_TMPFILE) where the file system has them, else to "NAME.tmpXXXXXX";
// a replacement dropped before commit leaves nothing behind.
class Replacement {
public:
    Replacement() = default;
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // target: the real path (links resolved) of the file to replace or create.
    IoResult create(const std::string& target);
    IoResult write(std::string_view bytes);
    // Copies bytes [from, to) of fd.
    IoResult copy_from(int fd, std::uint64_t from, std::uint64_t to);
    // Synced, given the owner, group and mode of like (when given, else the umask's mode),
    // and renamed over the target; with exclusive set, only put there when no file is.
    IoResult commit(const struct stat* like, bool exclusive = false);
    // The same, but put beside the target as a new file under the first of name(1),
    // name(2), ... that no file (nor link) has, never replacing one; placed gets that name.
    IoResult commit_new(const struct stat* like, const std::function<std::string(int)>& name, std::string& placed);

private:
    IoResult flush();
    // Synced, owner, group and mode given, and a name beside the target ("NAME.tmpXXXXXX").
    IoResult prepare(const struct stat* like);
    IoResult finish(const std::string& placed);

    std::string target_, named_;
    Fd fd_;
    std::string pending_;
    std::uint64_t written_ = 0;
};

// Removes "NAME.tmpXXXXXX" files beside the real path that an earlier run, killed in the
// middle of a replacement, left. Call only while holding the file's lock.
void sweep_replacements(const std::string& target);

// The path with every symbolic link resolved, or the path itself when it cannot be.
std::string real_path(const std::string& path);

// Writes the bytes at offset; false with errno set when they could not all be written.
bool write_all_at(int fd, std::string_view bytes, std::uint64_t offset);
// Writes the bytes where the descriptor stands (a pipe, a terminal); false with errno set.
bool write_all(int fd, std::string_view bytes);

// fsync of the directory that holds path.
void sync_directory(const std::string& path);

// What an append puts before its text, so that the readers find the text where it goes.
struct AppendRule {
    // In front of the text in a file empty up to its first end mark (a new file's header).
    std::string_view first_lines;
    // The lines the data must have before the text: empty lines are added up to that many.
    std::uint64_t lines_before = 0;
    // Reads the data from its start and gives the bytes that must close it first ("" for
    // none), such as the quote that ends a quoted record still open.
    std::function<std::string(DosInput&)> closing;
};

// Adds text at the end of the data of a DOS file under its lock: over the end marks that
// close it, after what the rule asks for and a line end (a last line without one gets CR LF
// first). When text follows an end mark, the text goes in at the mark by a replacement,
// every byte after it kept. A missing file is created. On failure the file is as it was.
IoResult append_text(const std::string& path, std::string_view text, const AppendRule& rule,
                     const KeepWaiting& keep_waiting);

}  // namespace ledger
