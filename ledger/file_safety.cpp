#include "ledger/file_safety.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ledger/file_paths.hpp"

namespace ledger {

namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kMaxReopens = 100;
constexpr std::string_view kTempInfix = ".tmp";
constexpr std::size_t kTempRandom = 6;
constexpr int kMaxNewNames = 999;

// The refusal for a thing that is there but is no regular file.
int not_regular_error(mode_t mode) { return S_ISDIR(mode) ? EISDIR : kNotRegularFile; }

mode_t umask_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

bool in_group(gid_t gid) {
    if (::getegid() == gid) return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// The signals that end a program and can be caught: while a replacement is being put in
// place they wait, so that a program they end leaves either the old file or the new one
// and no temporary name.
constexpr std::array<int, 8> kCatchable = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kCatchable) sigaddset(&set, s);
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// The named files of the replacements under way, for the signal handler to remove. Written
// only while the signals are held.
constexpr std::size_t kNamedSlots = 4;
char g_named[kNamedSlots][PATH_MAX];
volatile sig_atomic_t g_named_used[kNamedSlots];

void note_named(const std::string& name) {
    if (name.size() >= PATH_MAX) return;
    SignalsHeld held;
    for (std::size_t i = 0; i < kNamedSlots; ++i) {
        if (g_named_used[i] == 0) {
            std::memcpy(g_named[i], name.c_str(), name.size() + 1);
            g_named_used[i] = 1;
            return;
        }
    }
}

void forget_named(const std::string& name) {
    SignalsHeld held;
    for (std::size_t i = 0; i < kNamedSlots; ++i) {
        if (g_named_used[i] != 0 && name == g_named[i]) g_named_used[i] = 0;
    }
}

// Only async-signal-safe calls: unlink, then the signal again with its default action (the
// handler was installed with SA_RESETHAND, and the signal is delivered once it returns).
void remove_named_and_end(int signal) {
    for (std::size_t i = 0; i < kNamedSlots; ++i) {
        if (g_named_used[i] != 0) ::unlink(g_named[i]);
    }
    ::raise(signal);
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
        case kOutputIsInput: return "is also an input; nothing was written";
        case kBadRestore: return "the .restore file beside it is not this file's";
        default: return std::strerror(error);
    }
}

void Fd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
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
        if (n <= 0) return {};
        std::string next(target, static_cast<std::size_t>(n));
        path = next.front() == '/' ? next : dir + "/" + next;
    }
    return {};
}

std::string link_target(const std::string& given) {
    std::string path = given;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return path;
        std::string next(target, static_cast<std::size_t>(n));
        path = next.front() == '/' ? next : directory_of(path) + "/" + next;
    }
    return path;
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

// What a killed run left beside the locked file: its unfinished change in place put back,
// its replacements removed.
IoResult tidy_after_killed_runs(const std::string& path, int fd, struct stat& st) {
    const std::string real = real_path(path);
    if (IoResult r = restore_unfinished(real, fd, st); !r.ok()) return r;
    sweep_replacements(real);
    return {};
}

}  // namespace

IoResult open_for_reading(const std::string& path, Fd& fd) {
    IoResult r = open_regular(path, O_RDONLY, fd);
    if (r.error == kNotRegularFile) return r;
    return {};  // missing, unreadable or a directory: read as empty
}

namespace {

// The exclusive flock of fd, never blocking: keep_waiting is asked while another holds it.
IoResult lock(int fd, const KeepWaiting& keep_waiting) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return {};  // no locks on this file system: go on without
        if (!keep_waiting || !keep_waiting()) return {kGaveUpWaiting};
    }
}

}  // namespace

IoResult open_locked(const std::string& path, int flags, const KeepWaiting& keep_waiting, Fd& fd, struct stat& st) {
    if (IoResult r = check_links(path); !r.ok()) return r;
    for (int attempt = 0; attempt < kMaxReopens; ++attempt) {
        Fd f;
        if (IoResult r = open_regular(path, flags, f); !r.ok()) return r;
        if (IoResult r = lock(f.get(), keep_waiting); !r.ok()) return r;
        struct stat now {};
        if (::fstat(f.get(), &st) != 0) return errno_result();
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            if (IoResult r = tidy_after_killed_runs(path, f.get(), st); !r.ok()) return r;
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

bool may_give_owner(const struct stat& st) {
    if (::geteuid() == 0) return true;
    return ::geteuid() == st.st_uid && in_group(st.st_gid);
}

// ---- writing ----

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

IoResult BlockWriter::flush() {
    if (pending_.empty()) return {};
    touched_ = true;
    if (!write_all_at(fd_, pending_, at_ + written_)) return errno_result();
    written_ += pending_.size();
    pending_.clear();
    return {};
}

IoResult BlockWriter::write(std::string_view bytes) {
    pending_.append(bytes);
    return pending_.size() >= kFileBlock ? flush() : IoResult{};
}

IoResult BlockWriter::copy_from(int from, std::uint64_t begin, std::uint64_t end) {
    if (IoResult r = flush(); !r.ok()) return r;
    touched_ = true;
    if (IoResult r = copy_between(from, begin, end, fd_, at_ + written_); !r.ok()) return r;
    written_ += end - begin;
    return {};
}

IoResult copy_between(int from, std::uint64_t begin, std::uint64_t end, int to, std::uint64_t at) {
    std::unique_ptr<char[]> block(new char[kFileBlock]);
    while (begin < end) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kFileBlock, end - begin));
        const ssize_t n = ::pread(from, block.get(), want, static_cast<off_t>(begin));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno_result();
        if (n == 0) return {EIO};  // shorter than it was: do not go on as if it were whole
        if (!write_all_at(to, {block.get(), static_cast<std::size_t>(n)}, at)) return errno_result();
        begin += static_cast<std::uint64_t>(n);
        at += static_cast<std::uint64_t>(n);
    }
    return {};
}

// ---- replacing ----

Replacement::~Replacement() {
    if (!named_.empty()) {
        ::unlink(named_.c_str());
        forget_named(named_);
    }
}

IoResult Replacement::create(const std::string& target) {
    target_ = target;
#ifdef O_TMPFILE
    fd_.reset(::open(directory_of(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd_) {
        ::flock(fd_.get(), LOCK_EX | LOCK_NB);
        out_.start(fd_.get(), 0);
        return {};
    }
    // Without O_TMPFILE (an old kernel, some file systems) a named file does.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno_result();
#endif
    std::string name = target + std::string(kTempInfix) + "XXXXXX";
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return errno_result();
    ::flock(fd, LOCK_EX | LOCK_NB);
    fd_.reset(fd);
    out_.start(fd, 0);
    named_ = name;
    note_named(named_);
    return {};
}

namespace {

// Gives the file at fd the owner, group and mode of like (the umask's mode without it): all
// of them, or, unless owner_required, those this process may give.
IoResult give_status(int fd, const struct stat* like, bool owner_required) {
    if (like != nullptr) {
        struct stat mine {};
        if (::fstat(fd, &mine) != 0) return errno_result();
        if ((mine.st_uid != like->st_uid || mine.st_gid != like->st_gid) &&
            ::fchown(fd, like->st_uid, like->st_gid) != 0) {
            if (owner_required) return {kOwnerNotKept};
            // A new file: this user's, but in the group of like where this user may give it.
            if (mine.st_gid != like->st_gid && in_group(like->st_gid) &&
                ::fchown(fd, static_cast<uid_t>(-1), like->st_gid) != 0) {
                return errno_result();
            }
        }
    }
    if (::fchmod(fd, like != nullptr ? (like->st_mode & 07777) : umask_mode()) != 0) return errno_result();
    return {};
}

// A name beside target ("NAME.tmpXXXXXX", recognisable as ours) for the unnamed file at fd.
IoResult name_beside(int fd, const std::string& target, std::string& named) {
    std::random_device seed;
    std::mt19937 random(seed());
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int tries = 0;; ++tries) {
        std::string name = target + std::string(kTempInfix);
        for (std::size_t i = 0; i < kTempRandom; ++i) name += letters[random() % (sizeof letters - 1)];
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            named = name;
            return {};
        }
        if (errno != EEXIST || tries > 100) return errno_result();
    }
}

}  // namespace

IoResult Replacement::prepare(const struct stat* like, bool owner_required) {
    if (IoResult r = out_.flush(); !r.ok()) return r;
    if (IoResult r = give_status(fd_.get(), like, owner_required); !r.ok()) return r;
    if (::fsync(fd_.get()) != 0) return errno_result();
    if (!named_.empty()) return {};
    return name_beside(fd_.get(), target_, named_);
}

IoResult Replacement::finish(const std::string& placed, Fd* keep) {
    forget_named(named_);
    named_.clear();
    if (keep != nullptr) {
        *keep = std::move(fd_);
    } else if (::close(fd_.release()) != 0) {
        return errno_result();
    }
    sync_directory(placed);
    return {};
}

IoResult Replacement::commit(const struct stat* like, bool exclusive, Fd* keep) {
    SignalsHeld held;  // from the name it gets to the name it takes
    if (IoResult r = prepare(like, !exclusive); !r.ok()) return r;
    if (exclusive) {
        if (::link(named_.c_str(), target_.c_str()) != 0) return errno_result();
        ::unlink(named_.c_str());
    } else if (::rename(named_.c_str(), target_.c_str()) != 0) {
        return errno_result();
    }
    return finish(target_, keep);
}

IoResult Replacement::commit_as_may_be(const struct stat* like) {
    SignalsHeld held;
    if (IoResult r = prepare(like, false); !r.ok()) return r;
    if (::rename(named_.c_str(), target_.c_str()) != 0) return errno_result();
    return finish(target_, nullptr);
}

IoResult Replacement::commit_new(const struct stat* like, const std::function<std::string(int)>& name,
                                 std::string& placed) {
    SignalsHeld held;
    placed = name(1);
    if (IoResult r = prepare(like, false); !r.ok()) return r;
    for (int n = 1; n <= kMaxNewNames; ++n) {
        placed = name(n);
        // link() never follows or replaces what is at the name, a dangling link included.
        if (::link(named_.c_str(), placed.c_str()) == 0) {
            ::unlink(named_.c_str());
            return finish(placed, nullptr);
        }
        if (errno != EEXIST) return errno_result();
    }
    placed = name(1);
    return {EEXIST};
}

namespace {

// Whether name is prefix and the random letters of a temporary name.
bool temporary_name(std::string_view name, std::string_view prefix) {
    return name.size() == prefix.size() + kTempRandom && name.substr(0, prefix.size()) == prefix &&
           std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

void sweep_replacements(const std::string& target) {
    const std::string dir = directory_of(target);
    const std::string prefix = base_of(target) + std::string(kTempInfix);
    const std::string restore_prefix = base_of(restore_name(target)) + std::string(kTempInfix);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (!temporary_name(name, prefix) && !temporary_name(name, restore_prefix)) continue;
        Fd f(::openat(::dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        if (!f) {
            // A link of that name is nobody's replacement; what cannot be opened may be.
            if (errno == ELOOP) ::unlinkat(::dirfd(d), e->d_name, 0);
            continue;
        }
        // A replacement that a running program holds locked is still being written.
        if (::fstat(f.get(), &st) == 0 && S_ISREG(st.st_mode) && ::flock(f.get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(::dirfd(d), e->d_name, 0);
        }
    }
    ::closedir(d);
}

void remove_replacements_on_signals() {
    for (int s : kCatchable) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;  // ignored or handled
        struct sigaction act {};
        act.sa_handler = remove_named_and_end;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESETHAND;
        ::sigaction(s, &act, nullptr);
    }
}

// ---- appending ----

namespace {

// What must close the data first (AppendRule::closing), read from the data's start; the
// file is back at its start after.
IoResult closing_of(int fd, const AppendRule& rule, std::string& closing) {
    if (!rule.closing) return {};
    dos::DosInput scan(fd);
    closing = rule.closing(scan);
    if (scan.read_error() != 0) return {scan.read_error()};
    if (::lseek(fd, 0, SEEK_SET) != 0) return errno_result();
    return {};
}

// The files whose data end is known, the latest first.
constexpr std::size_t kKnownFiles = 4;
struct KnownFile {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    struct timespec modified {
    }, changed{};
    DataEnd end;
};
std::array<KnownFile, kKnownFiles> g_known;

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool same_file_as(const KnownFile& k, const struct stat& st) {
    return k.size == st.st_size && k.dev == st.st_dev && k.ino == st.st_ino && same_time(k.modified, st.st_mtim) &&
           same_time(k.changed, st.st_ctim);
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

// The bytes written at at, over the end marks and line ends after the data, which are kept
// aside so that a failure can put them back; the file is closed after, and after gets its
// status as the append left it.
IoResult append_in_place(const std::string& path, Fd& fd, std::uint64_t size, std::uint64_t at, std::string_view bytes,
                         struct stat& after) {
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
    if (::fstat(fd.get(), &after) != 0) after.st_size = -1;
    if (::close(fd.release()) != 0) return errno_result();
    if (size == 0) sync_directory(path);
    return {};
}

}  // namespace

IoResult read_data_end(int fd, DataEnd& end) {
    dos::DosInput in(fd);
    dos::DosLineReader lines(in, 0);
    std::string_view piece;
    bool complete = false;
    end.lines = 0;
    while (end.lines < DataEnd::kCountedLines && lines.next_piece(piece, complete)) end.lines += complete ? 1 : 0;
    for (std::string_view w = in.window(); !w.empty(); w = in.window()) in.consume(w.size());
    if (in.read_error() != 0) return {in.read_error()};
    end.at = in.data_offset();
    end.before = '\n';
    if (end.at > 0 && ::pread(fd, &end.before, 1, static_cast<off_t>(end.at - 1)) != 1) return errno_result();
    end.mark = in.ended_at_mark();
    end.text_after = end.mark && in.text_after_mark();
    return {};
}

void remember_data_end(const struct stat& st, const DataEnd& end) {
    std::size_t slot = 0;
    while (slot + 1 < g_known.size() && !same_file_as(g_known[slot], st)) ++slot;
    // The latest goes first; the one it takes the place of, or the oldest, goes.
    for (; slot > 0; --slot) g_known[slot] = g_known[slot - 1];
    g_known[0] = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, end};
}

bool known_data_end(const struct stat& st, DataEnd& end) {
    for (const KnownFile& k : g_known) {
        if (same_file_as(k, st)) {
            end = k.end;
            return true;
        }
    }
    return false;
}

IoResult append_text(const std::string& path, std::string_view text, const AppendRule& rule,
                     const KeepWaiting& keep_waiting) {
    Fd fd;
    struct stat st {};
    if (IoResult r = open_locked(path, O_RDWR | O_CREAT, keep_waiting, fd, st); !r.ok()) return r;
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    std::string closing;
    if (IoResult r = closing_of(fd.get(), rule, closing); !r.ok()) return r;
    // What closes the data is known only by reading it; a data end is then not taken on trust.
    const bool may_remember = !rule.closing && rule.lines_before <= DataEnd::kCountedLines;
    DataEnd end;
    if (!may_remember || !known_data_end(st, end)) {
        if (IoResult r = read_data_end(fd.get(), end); !r.ok()) return r;
        if (may_remember) remember_data_end(st, end);
    }
    const std::string bytes = appended_bytes(rule, closing, end, text);
    // Text after the mark, or more marks and line ends than are worth keeping aside for
    // a failure, stay where they are, after the new line.
    if (end.text_after || size - end.at > kFileBlock) {
        return splice(real_path(path), fd.get(), st, end.at, end.at, bytes);
    }
    struct stat after {};
    if (IoResult r = append_in_place(path, fd, size, end.at, bytes, after); !r.ok()) return r;
    // The file now ends with the bytes; the lines before them are known while they were
    // counted to the full.
    if (may_remember && !bytes.empty() && end.lines >= DataEnd::kCountedLines && after.st_size >= 0) {
        remember_data_end(after, {end.at + bytes.size(), end.lines, bytes.back(), false, false});
    }
    return {};
}

IoResult splice(const std::string& real, int fd, const struct stat& st, std::uint64_t begin, std::uint64_t end,
                std::string_view bytes) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (may_give_owner(st)) {
        Replacement next;
        IoResult r = next.create(real);
        if (r.ok()) r = next.copy_from(fd, 0, begin);
        if (r.ok()) r = next.write(bytes);
        if (r.ok()) r = next.copy_from(fd, end, size);
        if (r.ok()) r = next.commit(&st);
        return r;
    }
    InPlaceRewrite change;
    IoResult r = change.begin(real, fd, st, begin);
    if (r.ok()) r = change.write(bytes);
    if (r.ok()) r = change.copy_old(end, size);
    if (r.ok()) r = change.commit();
    return r;
}

}  // namespace ledger
