// The change of a file in place that a kill cannot leave half done (InPlaceRewrite), and
// the putting back of one that a killed run left (restore_unfinished).
#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "ledger/file_paths.hpp"
#include "ledger/file_safety.hpp"

namespace ledger {

namespace {

// The copy's first line, then "INODE FROM SIZE" and a line end, then the old bytes.
constexpr std::string_view kRestoreMagic = "purslog restore 1\n";
constexpr std::size_t kRestoreHeaderRoom = 128;

struct Kept {
    std::uint64_t inode = 0, from = 0, size = 0, data_at = 0;
};

std::string header_of(const Kept& k) {
    char text[kRestoreHeaderRoom];
    const int n = std::snprintf(text, sizeof text, "%" PRIu64 " %" PRIu64 " %" PRIu64 "\n", k.inode, k.from, k.size);
    return std::string(kRestoreMagic) + std::string(text, static_cast<std::size_t>(n));
}

// The header of a copy of length bytes; false when it is no copy of ours.
bool read_header(int fd, std::uint64_t length, Kept& k) {
    char text[kRestoreHeaderRoom + 1] = {};
    const ssize_t n = ::pread(fd, text, kRestoreHeaderRoom, 0);
    if (n < static_cast<ssize_t>(kRestoreMagic.size()) || std::string_view(text, kRestoreMagic.size()) != kRestoreMagic)
        return false;
    const char* numbers = text + kRestoreMagic.size();
    const char* end = std::strchr(numbers, '\n');
    if (end == nullptr) return false;
    if (std::sscanf(numbers, "%" SCNu64 " %" SCNu64 " %" SCNu64, &k.inode, &k.from, &k.size) != 3) return false;
    k.data_at = static_cast<std::uint64_t>(end + 1 - text);
    return k.from <= k.size && length == k.data_at + (k.size - k.from);
}

// The kept bytes back in the file, which is cut to its old size and synced.
IoResult put_kept_back(int kept, const Kept& k, int fd) {
    if (IoResult r = copy_between(kept, k.data_at, k.data_at + (k.size - k.from), fd, k.from); !r.ok()) return r;
    if (::ftruncate(fd, static_cast<off_t>(k.size)) != 0 || ::fsync(fd) != 0) return errno_result();
    return {};
}

}  // namespace

std::string restore_name(const std::string& real) { return real + ".restore"; }

IoResult restore_unfinished(const std::string& real, int fd, struct stat& st) {
    const std::string name = restore_name(real);
    Fd kept(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!kept) return errno == ENOENT ? IoResult{} : IoResult{errno == ELOOP ? kBadRestore : errno};
    struct stat copy {};
    Kept k;
    if (::fstat(kept.get(), &copy) != 0) return errno_result();
    if (!S_ISREG(copy.st_mode) || !read_header(kept.get(), static_cast<std::uint64_t>(copy.st_size), k) ||
        k.inode != st.st_ino) {
        return {kBadRestore};
    }
    if (IoResult r = put_kept_back(kept.get(), k, fd); !r.ok()) return r;
    if (::unlink(name.c_str()) != 0) return errno_result();
    sync_directory(name);
    if (::fstat(fd, &st) != 0) return errno_result();
    return {};
}

InPlaceRewrite::~InPlaceRewrite() {
    if (!restore_.empty()) put_back();
}

IoResult InPlaceRewrite::begin(const std::string& real, int fd, const struct stat& st, std::uint64_t from) {
    fd_ = fd;
    from_ = from;
    size_ = static_cast<std::uint64_t>(st.st_size);
    const Kept k{static_cast<std::uint64_t>(st.st_ino), from_, size_, 0};
    const std::string header = header_of(k);
    const std::string name = restore_name(real);
    Replacement copy;
    IoResult r = copy.create(name);
    if (r.ok()) r = copy.write(header);
    if (r.ok()) r = copy.copy_from(fd, from_, size_);
    if (r.ok()) r = copy.commit(&st, true, &kept_);
    if (!r.ok()) return r;
    restore_ = name;
    kept_at_ = header.size();
    out_.start(fd_, from_);
    return {};
}

IoResult InPlaceRewrite::commit() {
    if (IoResult r = out_.flush(); !r.ok()) return r;
    if (::ftruncate(fd_, static_cast<off_t>(out_.end())) != 0 || ::fsync(fd_) != 0) return errno_result();
    // Once the copy is gone the change stands; while it is there, the next run undoes it.
    if (::unlink(restore_.c_str()) != 0) return errno_result();
    sync_directory(restore_);
    restore_.clear();
    return {};
}

void InPlaceRewrite::put_back() {
    const Kept k{0, from_, size_, kept_at_};
    if (out_.touched() && !put_kept_back(kept_.get(), k, fd_).ok()) return;  // the next run tries again
    if (::unlink(restore_.c_str()) == 0) sync_directory(restore_);
    restore_.clear();
}

}  // namespace ledger
