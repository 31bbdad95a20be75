#include "ledger/dos_text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ledger {

namespace {

constexpr std::size_t kBlock = 65536;
constexpr int kMaxLinkHops = 40;
constexpr int kMaxReopens = 100;
constexpr std::string_view kTempInfix = ".tmp";
constexpr std::size_t kTempRandom = 6;
constexpr int kMaxNewNames = 999;

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

IoResult errno_result() { return {errno != 0 ? errno : EIO}; }

// The refusal for a thing that is there but is no regular file.
int not_regular_error(mode_t mode) { return S_ISDIR(mode) ? EISDIR : kNotRegularFile; }

mode_t umask_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

std::string IoResult::message() const {
    switch (error) {
        case 0: return "ok";
        case kNotRegularFile: return "is not a regular file";
        case kUnsafeLink: return "a link made by another user";
        case kGaveUpWaiting: return "in use by another program; gave up";
        case kCannotStore: return "text with both , and \" cannot be stored";
        case kOwnerNotKept: return "its owner could not be kept";
        default: return std::strerror(error);
    }
}

void Fd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

// ---- reading ----

namespace {

// Where the first CR or LF of the bytes is, or n: sixteen bytes a step where the processor
// compares them so (SSE2), else by two searches.
std::size_t line_end(const char* p, std::size_t n) {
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

}  // namespace

DosInput::DosInput(int fd) : fd_(fd), buffer_(new char[kBlock]) { data_ = buffer_.get(); }

DosInput::DosInput(std::string_view bytes) {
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
        piece = {};
        complete = true;
        return true;
    }
    const std::size_t end = line_end(w.data(), w.size());
    if (end < w.size()) {
        piece = w.substr(0, end);
        skip_lf_ = w[end] == '\r';
        in_.consume(end + 1);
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

bool DosLineReader::next(std::string_view& line) {
    std::string_view piece;
    bool complete = false;
    if (!next_piece(piece, complete)) return false;
    ++lines_;
    length_ = piece.size();
    if (complete) {
        line = piece.substr(0, keep_);
        return true;
    }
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

// ---- opening ----

IoResult check_links(const std::string& given) {
    std::string path = given;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return {};
        const std::string dir = directory_of(path);
        struct stat d {};
        if (::stat(dir.c_str(), &d) == 0 && (d.st_mode & S_ISVTX) && (d.st_mode & S_IWOTH) &&
            link.st_uid != ::geteuid() && link.st_uid != d.st_uid) {
            return {kUnsafeLink};
        }
        char target[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) return {};
        std::string next(target, static_cast<std::size_t>(n));
        path = next.front() == '/' ? next : dir + "/" + next;
    }
    return {};
}

namespace {

// Opens without waiting on a FIFO or a device, and keeps only a regular file open.
IoResult open_regular(const std::string& path, int flags, Fd& fd) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return {not_regular_error(st.st_mode)};
    Fd f(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!f) return errno_result();
    if (::fstat(f.get(), &st) != 0) return errno_result();
    if (!S_ISREG(st.st_mode)) return {not_regular_error(st.st_mode)};
    fd = std::move(f);
    return {};
}

}  // namespace

IoResult open_for_reading(const std::string& path, Fd& fd) {
    IoResult r = open_regular(path, O_RDONLY, fd);
    if (r.error == kNotRegularFile) return r;
    return {};  // missing, unreadable or a directory: read as empty
}

IoResult open_locked(const std::string& path, int flags, const KeepWaiting& keep_waiting, Fd& fd, struct stat& st) {
    if (IoResult r = check_links(path); !r.ok()) return r;
    for (int attempt = 0; attempt < kMaxReopens; ++attempt) {
        Fd f;
        if (IoResult r = open_regular(path, flags, f); !r.ok()) return r;
        for (;;) {
            if (::flock(f.get(), LOCK_EX | LOCK_NB) == 0) break;
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) break;  // no locks on this file system: go on without
            if (!keep_waiting || !keep_waiting()) return {kGaveUpWaiting};
        }
        struct stat now {};
        if (::fstat(f.get(), &st) != 0) return errno_result();
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            fd = std::move(f);
            return {};
        }
        // Replaced (or removed) while waiting: the file at the path is the one to change.
    }
    return {EAGAIN};
}

std::string real_path(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string out(real);
    std::free(real);
    return out;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool write_all_at(int fd, std::string_view bytes, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void sync_directory(const std::string& path) {
    int dir = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// ---- replacing ----

Replacement::~Replacement() {
    if (!named_.empty()) ::unlink(named_.c_str());
}

IoResult Replacement::create(const std::string& target) {
    target_ = target;
#ifdef O_TMPFILE
    fd_.reset(::open(directory_of(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd_) return {};
    // Without O_TMPFILE (an old kernel, some file systems) a named file does.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno_result();
#endif
    std::string name = target + std::string(kTempInfix) + "XXXXXX";
    int fd = ::mkstemp(name.data());
    if (fd < 0) return errno_result();
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    fd_.reset(fd);
    named_ = name;
    return {};
}

IoResult Replacement::flush() {
    if (pending_.empty()) return {};
    if (!write_all_at(fd_.get(), pending_, written_)) return errno_result();
    written_ += pending_.size();
    pending_.clear();
    return {};
}

IoResult Replacement::write(std::string_view bytes) {
    pending_.append(bytes);
    return pending_.size() >= kBlock ? flush() : IoResult{};
}

IoResult Replacement::copy_from(int fd, std::uint64_t from, std::uint64_t to) {
    std::unique_ptr<char[]> block(new char[kBlock]);
    while (from < to) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, to - from));
        ssize_t n = ::pread(fd, block.get(), want, static_cast<off_t>(from));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno_result();
        if (n == 0) return {EIO};  // the file shrank under the lock: do not replace it
        if (IoResult r = write({block.get(), static_cast<std::size_t>(n)}); !r.ok()) return r;
        from += static_cast<std::uint64_t>(n);
    }
    return {};
}

IoResult Replacement::prepare(const struct stat* like) {
    if (IoResult r = flush(); !r.ok()) return r;
    const int fd = fd_.get();
    if (like != nullptr) {
        struct stat mine {};
        if (::fstat(fd, &mine) != 0) return errno_result();
        if ((mine.st_uid != like->st_uid || mine.st_gid != like->st_gid) &&
            ::fchown(fd, like->st_uid, like->st_gid) != 0) {
            return {kOwnerNotKept};
        }
    }
    if (::fchmod(fd, like != nullptr ? (like->st_mode & 07777) : umask_mode()) != 0) return errno_result();
    if (::fsync(fd) != 0) return errno_result();

    if (named_.empty()) {
        // Give the unnamed file a name beside the target, recognisable as ours.
        std::random_device seed;
        std::mt19937 random(seed());
        const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        const std::string proc = "/proc/self/fd/" + std::to_string(fd);
        for (int tries = 0; named_.empty(); ++tries) {
            std::string name = target_ + std::string(kTempInfix);
            for (std::size_t i = 0; i < kTempRandom; ++i) name += letters[random() % (sizeof letters - 1)];
            if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                named_ = name;
            } else if (errno != EEXIST || tries > 100) {
                return errno_result();
            }
        }
    }
    return {};
}

IoResult Replacement::finish(const std::string& placed) {
    named_.clear();
    if (::close(fd_.release()) != 0) return errno_result();
    sync_directory(placed);
    return {};
}

IoResult Replacement::commit(const struct stat* like, bool exclusive) {
    if (IoResult r = prepare(like); !r.ok()) return r;
    if (exclusive) {
        if (::link(named_.c_str(), target_.c_str()) != 0) return errno_result();
        ::unlink(named_.c_str());
    } else if (::rename(named_.c_str(), target_.c_str()) != 0) {
        return errno_result();
    }
    return finish(target_);
}

IoResult Replacement::commit_new(const struct stat* like, const std::function<std::string(int)>& name,
                                 std::string& placed) {
    placed = name(1);
    if (IoResult r = prepare(like); !r.ok()) return r;
    for (int n = 1; n <= kMaxNewNames; ++n) {
        placed = name(n);
        // link() never follows or replaces what is at the name, a dangling link included.
        if (::link(named_.c_str(), placed.c_str()) == 0) {
            ::unlink(named_.c_str());
            return finish(placed);
        }
        if (errno != EEXIST) return errno_result();
    }
    placed = name(1);
    return {EEXIST};
}

void sweep_replacements(const std::string& target) {
    const std::string dir = directory_of(target);
    const std::string prefix = base_of(target) + std::string(kTempInfix);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name.size() == prefix.size() + kTempRandom && name.substr(0, prefix.size()) == prefix &&
            std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
            ::unlinkat(::dirfd(d), e->d_name, 0);
        }
    }
    ::closedir(d);
}

// ---- appending ----

namespace {

// Where a file's data ends (at its first end mark), as an append needs to know it.
struct DataEnd {
    std::uint64_t at = 0;     // the offset of the end
    std::uint64_t lines = 0;  // the lines before it, counted up to the rule's lines_before
    char before = '\n';       // the byte before it; a line end at the start of the file
    bool keep_tail = false;   // what follows it stays, after the new text
};

// What must close the data first (AppendRule::closing), read from the data's start; the
// file is back at its start after.
IoResult closing_of(int fd, const AppendRule& rule, std::string& closing) {
    if (!rule.closing) return {};
    DosInput scan(fd);
    closing = rule.closing(scan);
    if (scan.read_error() != 0) return {scan.read_error()};
    if (::lseek(fd, 0, SEEK_SET) != 0) return errno_result();
    return {};
}

// The end of the data of the file at fd, of size bytes, read from where the file is.
IoResult data_end(int fd, std::uint64_t size, std::uint64_t lines_before, DataEnd& end) {
    DosInput in(fd);
    DosLineReader lines(in, 0);
    std::string_view piece;
    bool complete = false;
    while (end.lines < lines_before && lines.next_piece(piece, complete)) end.lines += complete ? 1 : 0;
    for (std::string_view w = in.window(); !w.empty(); w = in.window()) in.consume(w.size());
    if (in.read_error() != 0) return {in.read_error()};
    end.at = in.data_offset();
    if (end.at > 0 && ::pread(fd, &end.before, 1, static_cast<off_t>(end.at - 1)) != 1) return errno_result();
    // Text after the mark, or more marks and line ends than are worth keeping aside for
    // a failure, stay where they are, after the new line: a new file takes the old's place.
    end.keep_tail = (in.ended_at_mark() && in.text_after_mark()) || size - end.at > kBlock;
    return {};
}

// The bytes that go in at the end of the data: a new file's first lines, or what closes the
// data, a line end after its last line and the empty lines the rule asks for; then text.
std::string appended_bytes(const AppendRule& rule, const std::string& closing, const DataEnd& end,
                           std::string_view text) {
    const std::uint64_t at = end.at;
    char before = end.before;
    std::string bytes(at == 0 ? rule.first_lines : std::string_view());
    if (at > 0) bytes += closing;
    if (at > 0 && !closing.empty()) before = closing.back();
    if (at > 0 && before != '\r' && before != '\n') bytes += "\r\n";
    for (std::uint64_t n = end.lines; at > 0 && n < rule.lines_before; ++n) bytes += "\r\n";
    bytes += text;
    return bytes;
}

// A new file in the place of the one at fd (of size bytes, st its status): its data up to
// at, the bytes, and all that followed.
IoResult append_by_replacement(const std::string& path, int fd, const struct stat& st, std::uint64_t size,
                               std::uint64_t at, std::string_view bytes) {
    const std::string real = real_path(path);
    sweep_replacements(real);
    Replacement next;
    IoResult r = next.create(real);
    if (r.ok()) r = next.copy_from(fd, 0, at);
    if (r.ok()) r = next.write(bytes);
    if (r.ok()) r = next.copy_from(fd, at, size);
    if (r.ok()) r = next.commit(&st);
    return r;
}

// The bytes written at at, over the end marks and line ends after the data, which are kept
// aside so that a failure can put them back; the file is closed after.
IoResult append_in_place(const std::string& path, Fd& fd, std::uint64_t size, std::uint64_t at,
                         std::string_view bytes) {
    const std::uint64_t end = at + bytes.size();
    std::string over(static_cast<std::size_t>(size - at), '\0');
    if (!over.empty() &&
        ::pread(fd.get(), over.data(), over.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(over.size())) {
        return errno_result();
    }
    if (!write_all_at(fd.get(), bytes, at) || (end < size && ::ftruncate(fd.get(), static_cast<off_t>(end)) != 0) ||
        ::fsync(fd.get()) != 0) {
        IoResult failed = errno_result();
        if (::ftruncate(fd.get(), static_cast<off_t>(size)) == 0) write_all_at(fd.get(), over, at);
        ::fsync(fd.get());
        return failed;
    }
    if (::close(fd.release()) != 0) return errno_result();
    if (size == 0) sync_directory(path);
    return {};
}

}  // namespace

IoResult append_text(const std::string& path, std::string_view text, const AppendRule& rule,
                     const KeepWaiting& keep_waiting) {
    Fd fd;
    struct stat st {};
    if (IoResult r = open_locked(path, O_RDWR | O_CREAT, keep_waiting, fd, st); !r.ok()) return r;
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    std::string closing;
    if (IoResult r = closing_of(fd.get(), rule, closing); !r.ok()) return r;
    DataEnd end;
    if (IoResult r = data_end(fd.get(), size, rule.lines_before, end); !r.ok()) return r;
    const std::string bytes = appended_bytes(rule, closing, end, text);
    if (end.keep_tail) return append_by_replacement(path, fd.get(), st, size, end.at, bytes);
    return append_in_place(path, fd, size, end.at, bytes);
}

}  // namespace ledger
