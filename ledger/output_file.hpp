// Where a command-line tool puts what it writes (pursexport's -o, and every output option of
// the suite): never one of the files it reads, never through a link planted in a shared
// sticky directory; a regular file (or a new one) replaced only once the output is
// complete, beside it, synced, with its mode; anything else (a FIFO, a device) written as it
// is, as the shell's > would. file_safety.hpp has the rules it builds on.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "ledger/file_safety.hpp"

namespace ledger {

// Which file an open descriptor is, to tell an output that is also an input.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};
std::optional<FileId> file_id(int fd);

class OutputFile {
public:
    // Makes ready to write path, refusing one that is (or leads to) one of the inputs
    // (kOutputIsInput), a directory, or a link planted in a shared sticky directory. Nothing
    // is changed yet but the replacements a killed run left beside it, which go.
    IoResult open(const std::string& path, const std::vector<FileId>& inputs);
    // The bytes go to fd(): a replacement, written as they come and put in place by commit,
    // when replaces(); else the FIFO or device itself, to be written only once they are
    // complete.
    bool replaces() const { return !stream_; }
    int fd() const { return stream_ ? stream_.get() : replacement_.fd(); }
    // The replacement synced and renamed over the file, with its mode (and its owner and
    // group where this process may give them); for a FIFO or device, the close checked.
    IoResult commit();

private:
    Replacement replacement_;
    Fd stream_;
    struct stat old_ {};
    bool exists_ = false;
};

// Whether fd is a regular file that is one of the inputs (standard output redirected with
// >> to the file read, say; a terminal that is both standard input and output is not).
bool is_one_of(int fd, const std::vector<FileId>& inputs);

}  // namespace ledger
