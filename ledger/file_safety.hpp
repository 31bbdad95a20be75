// The safe ways to open, lock, append to, rewrite and replace the suite's files: regular
// files only, no link planted in a shared sticky directory followed, the lock waited for,
// a whole-file change that a kill at any moment cannot leave half done.
// dostext/line_reader.hpp reads the files; ledger_file.hpp and abbreviations.hpp build the two data files on both;
// output_file.hpp is where the command-line tools put what they write.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dostext/line_reader.hpp"

namespace ledger {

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
constexpr int kOutputIsInput = -6;   // an output that names one of the files read
constexpr int kBadRestore = -7;      // a NAME.restore file that is not one of ours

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
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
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

// ---- opening and locking ----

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
// Under the lock, what a killed run left is tidied first: an unfinished rewrite in place
// is put back (see InPlaceRewrite), the replacements it never put in place are removed.
// st gets the file's status.
IoResult open_locked(const std::string& path, int flags, const KeepWaiting& keep_waiting, Fd& fd, struct stat& st);

// The path with every symbolic link resolved, or the path itself when it cannot be.
std::string real_path(const std::string& path);
// Where the links at path lead, also when the last of them names no file yet (a save
// through such a link creates that file); the path itself when it is no link.
std::string link_target(const std::string& path);

// Whether a new file made by this process can be given the owner and group of st (root,
// or the owner in the file's group): then a replacement keeps them, else only a change in
// place does.
bool may_give_owner(const struct stat& st);

// ---- writing a whole file's bytes ----

// Bytes that go into a file one after the other from an offset on, gathered into blocks
// (a replacement's new file, the new bytes of a change in place).
class BlockWriter {
public:
    void start(int fd, std::uint64_t at) {
        fd_ = fd;
        at_ = at;
    }
    IoResult write(std::string_view bytes);
    // Copies bytes [begin, end) of the file from.
    IoResult copy_from(int from, std::uint64_t begin, std::uint64_t end);
    IoResult flush();
    // Where the bytes written so far end in the file, once flushed.
    std::uint64_t end() const { return at_ + written_ + pending_.size(); }
    // Whether any byte has been (or was being) written into the file.
    bool touched() const { return touched_; }

private:
    int fd_ = -1;
    std::uint64_t at_ = 0, written_ = 0;
    std::string pending_;
    bool touched_ = false;
};

// ---- replacing ----

// A new file beside a target that takes the target's place in one rename. The bytes go to
// an unnamed file (O_TMPFILE) where the file system has them, else to "NAME.tmpXXXXXX";
// a replacement dropped before commit leaves nothing behind. Its file is locked (flock)
// while it lives, so that sweep_replacements tells it from one a killed run left, and the
// catchable signals wait while it is being put in place.
class Replacement {
public:
    Replacement() = default;
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // target: the real path (links resolved) of the file to replace or create.
    IoResult create(const std::string& target);
    // The file the bytes go to, for writing it directly (the writes below are buffered).
    int fd() const { return fd_.get(); }
    IoResult write(std::string_view bytes) { return out_.write(bytes); }
    // Copies bytes [from, to) of fd.
    IoResult copy_from(int fd, std::uint64_t from, std::uint64_t to) { return out_.copy_from(fd, from, to); }
    // Synced, given the owner, group and mode of like (when given, else the umask's mode),
    // and renamed over the target. With exclusive set, only put there when no file is, as a
    // new file: like's owner kept where this process may give it, its group where it may,
    // its mode always. With keep, the file stays open there (for reading it back).
    IoResult commit(const struct stat* like, bool exclusive = false, Fd* keep = nullptr);
    // Renamed over the target like commit, but like's owner and group kept only where this
    // process may give them, its mode always (an output file, not a data file).
    IoResult commit_as_may_be(const struct stat* like);
    // The same, but put beside the target as a new file under the first of name(1),
    // name(2), ... that no file (nor link) has, never replacing one; placed gets that name.
    // Owner, group and mode as for an exclusive commit.
    IoResult commit_new(const struct stat* like, const std::function<std::string(int)>& name, std::string& placed);

private:
    // Synced, owner, group and mode given, and a name beside the target ("NAME.tmpXXXXXX").
    IoResult prepare(const struct stat* like, bool owner_required);
    IoResult finish(const std::string& placed, Fd* keep);

    std::string target_, named_;
    Fd fd_;
    BlockWriter out_;
};

// Removes the "NAME.tmpXXXXXX" files beside the real path that a killed run left in the
// middle of a replacement (those of its .restore copy, "NAME.restore.tmpXXXXXX", too):
// those no running program holds locked.
void sweep_replacements(const std::string& target);

// For the command-line tools, which a signal ends without unwinding: on SIGINT, SIGTERM,
// SIGHUP, SIGQUIT and SIGPIPE the named file of a replacement under way is removed before
// the signal ends the program as it would have.
void remove_replacements_on_signals();

// ---- changing in place ----

// A change of a locked file in place, from byte `from` to its end, for a file whose
// owner a replacement could not keep (a ledger that a group shares): the old bytes from
// there are first kept, synced, in "NAME.restore" beside it; then the new bytes are
// written and the file cut to their end and synced; then the copy goes. A run killed
// before the end leaves the copy, and the next open_locked puts it back. A failure or a
// rewrite dropped before commit puts the old bytes back at once.
class InPlaceRewrite {
public:
    InPlaceRewrite() = default;
    ~InPlaceRewrite();
    InPlaceRewrite(const InPlaceRewrite&) = delete;
    InPlaceRewrite& operator=(const InPlaceRewrite&) = delete;

    // real: the file's real path; fd: the file, locked, of st.st_size bytes.
    IoResult begin(const std::string& real, int fd, const struct stat& st, std::uint64_t from);
    // The old bytes from `from` on, as kept: read them from old_fd() at old_offset() (for the
    // new bytes that are made of them), never from the file being changed.
    int old_fd() const { return kept_.get(); }
    std::uint64_t old_offset() const { return kept_at_; }
    IoResult write(std::string_view bytes) { return out_.write(bytes); }
    // Copies the old bytes [from, to) (offsets of the file as it was).
    IoResult copy_old(std::uint64_t from, std::uint64_t to) {
        return out_.copy_from(kept_.get(), kept_at_ + (from - from_), kept_at_ + (to - from_));
    }
    IoResult commit();

private:
    void put_back();

    std::string restore_;  // the copy's name once it is in place
    int fd_ = -1;          // the file changed (not owned)
    Fd kept_;
    std::uint64_t from_ = 0, size_ = 0, kept_at_ = 0;
    BlockWriter out_;  // the new bytes, into the file from from_ on
};

// The locked file at fd (real its real path, st its status) with bytes [begin, end) made
// the given bytes, every other byte kept: by a Replacement that keeps its owner, group and
// mode, or in place by an InPlaceRewrite when a replacement could not keep the owner (a
// file that a group shares). On failure the file is as it was.
IoResult splice(const std::string& real, int fd, const struct stat& st, std::uint64_t begin, std::uint64_t end,
                std::string_view bytes);

// The name of the copy an in-place rewrite of the file at real keeps: "NAME.restore".
std::string restore_name(const std::string& real);
// Puts back what an in-place rewrite of the locked file at fd (real its real path, st its
// status, updated) kept, when a killed run left the copy; ok when there is none.
IoResult restore_unfinished(const std::string& real, int fd, struct stat& st);

// ---- writing ----

// Writes the bytes at offset; false with errno set when they could not all be written.
bool write_all_at(int fd, std::string_view bytes, std::uint64_t offset);
// Writes the bytes where the descriptor stands (a pipe, a terminal); false with errno set.
bool write_all(int fd, std::string_view bytes);

// fsync of the directory that holds path.
void sync_directory(const std::string& path);

// Copies bytes [begin, end) of the file from to the file to at offset at, in blocks.
IoResult copy_between(int from, std::uint64_t begin, std::uint64_t end, int to, std::uint64_t at);

// ---- where the data ends ----

// Where a DOS file's data ends (at its first end mark, else at the end of the file), as an
// append needs to know it.
struct DataEnd {
    std::uint64_t at = 0;     // the offset of the end
    std::uint64_t lines = 0;  // the lines before it (an unended last one too), counted up to kCountedLines
    char before = '\n';       // the byte before it; a line end at the start of the file
    bool mark = false;        // the data ends at an end mark (byte 26)
    bool text_after = false;  // and something but end marks and line ends follows it
    static constexpr std::uint64_t kCountedLines = 16;
};

// Reads the data of the file at fd from where it stands (its start) to its end mark, and on
// to the end of the file when there is a mark, to see what follows it.
IoResult read_data_end(int fd, DataEnd& end);

// What a read of a file found, remembered for as long as the file is as it was then: the
// same file (device and inode), size, modification and change times, as st gives them.
// An append that finds its file so needs not read it from the start again, and one that
// wrote in place remembers the end it made. A few files are remembered, the latest ones.
void remember_data_end(const struct stat& st, const DataEnd& end);
bool known_data_end(const struct stat& st, DataEnd& end);

// What an append puts before its text, so that the readers find the text where it goes.
struct AppendRule {
    // In front of the text in a file empty up to its first end mark (a new file's header).
    std::string_view first_lines;
    // The lines the data must have before the text: empty lines are added up to that many.
    std::uint64_t lines_before = 0;
    // Reads the data from its start and gives the bytes that must close it first ("" for
    // none), such as the quote that ends a quoted record still open.
    std::function<std::string(dos::DosInput&)> closing;
};

// Adds text at the end of the data of a DOS file under its lock: over the end marks that
// close it, after what the rule asks for and a line end (a last line without one gets CR LF
// first). When text follows an end mark, the text goes in at the mark by a replacement
// (in place, by an InPlaceRewrite, when a replacement could not keep the owner), every byte
// after it kept. A missing file is created. On failure the file is as it was.
IoResult append_text(const std::string& path, std::string_view text, const AppendRule& rule,
                     const KeepWaiting& keep_waiting);

}  // namespace ledger
