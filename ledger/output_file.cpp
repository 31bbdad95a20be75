/*
 * Picks between two ways to write an output and remembers the choice in stream_. open() compares
 * device and inode numbers with the inputs, so another name or hard link for an input is still
 * caught. It then leaves either an open stream or a replacement, and commit() finishes whichever
 * is there, so it must follow a successful open().
 */
#include "ledger/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "ledger/file_paths.hpp"

namespace ledger {

namespace {

FileId id_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

bool listed(const FileId& id, const std::vector<FileId>& inputs) {
    return std::find(inputs.begin(), inputs.end(), id) != inputs.end();
}

}  // namespace

std::optional<FileId> file_id(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return id_of(st);
}

bool is_one_of(int fd, const std::vector<FileId>& inputs) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && listed(id_of(st), inputs);
}

IoResult OutputFile::open(const std::string& path, const std::vector<FileId>& inputs) {
    if (IoResult r = check_links(path); !r.ok()) return r;
    // stat follows links, so old_ describes the file at the end of them; any failure counts as no
    // file yet.
    exists_ = ::stat(path.c_str(), &old_) == 0;
    if (exists_ && listed(id_of(old_), inputs)) return {kOutputIsInput};
    if (exists_ && S_ISDIR(old_.st_mode)) return {EISDIR};  // said before any work, not at the rename
    if (exists_ && !S_ISREG(old_.st_mode)) {
        // Opened as the shell opens it for >, but never cut: it may be a file by now.
        stream_.reset(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        if (!stream_) return errno_result();
        // The path may have changed since the stat above, so the checks are repeated on the
        // descriptor itself.
        struct stat now {};
        if (::fstat(stream_.get(), &now) != 0) return errno_result();
        if (listed(id_of(now), inputs)) return {kOutputIsInput};
        if (!S_ISREG(now.st_mode)) return {};
        // With stream_ empty, fd() and commit() turn to the replacement.
        stream_.reset();
        old_ = now;
    }
    const std::string target = exists_ ? real_path(path) : link_target(path);
    sweep_replacements(target);
    return replacement_.create(target);
}

IoResult OutputFile::commit() {
    if (stream_) {
        // Released first, so that stream_ does not close the same descriptor again.
        if (::close(stream_.release()) != 0) return errno_result();
        return {};
    }
    return replacement_.commit_as_may_be(exists_ ? &old_ : nullptr);
}

}  // namespace ledger
