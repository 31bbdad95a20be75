#include "dosfile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sk {

DosReader::DosReader(const std::string& path) { fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

DosReader::~DosReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool DosReader::fill() {
    if (fd_ < 0) return false;
    for (;;) {
        ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n > 0) {
            pos_ = 0;
            end_ = static_cast<std::size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        // End of the file, or an error (a directory, an I/O fault): the data ends here.
        ::close(fd_);
        fd_ = -1;
        return false;
    }
}

int DosReader::peek() {
    if (pos_ >= end_ && !fill()) return -1;
    unsigned char c = static_cast<unsigned char>(buffer_[pos_]);
    return c == kEndOfFile ? -1 : c;
}

int DosReader::get() {
    int c = peek();
    if (c >= 0) ++pos_;
    return c;
}

std::string DosReader::read_line(std::size_t max_keep) {
    std::string line;
    for (;;) {
        int c = peek();
        if (c < 0) return line;
        ++pos_;
        if (c == '\r') {
            if (peek() == '\n') ++pos_;
            return line;
        }
        if (line.size() < max_keep) line += static_cast<char>(c);
    }
}

std::string IoResult::message() const { return error == 0 ? std::string("ok") : std::string(std::strerror(error)); }

namespace {

// Writes all bytes at the offset; false with errno set on failure or a short write.
bool write_all_at(int fd, std::string_view bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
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

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void sync_directory(const std::string& path) {
    int dir = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Where the text of a file of this size ends, before the end marks that close it, and its
// last byte there ('\n' for none). A part that cannot be read counts as text.
struct TextEnd {
    off_t at;
    char before;
};
TextEnd text_end(int fd, off_t size) {
    TextEnd end{size, '\n'};
    char tail[512];
    while (end.at > 0) {
        const off_t chunk = end.at < static_cast<off_t>(sizeof tail) ? end.at : static_cast<off_t>(sizeof tail);
        if (::pread(fd, tail, static_cast<std::size_t>(chunk), end.at - chunk) != chunk) break;
        off_t i = chunk;
        while (i > 0 && tail[i - 1] == kEndOfFile) --i;
        end.at -= chunk - i;
        if (i > 0) {
            end.before = tail[i - 1];
            break;
        }
    }
    return end;
}

}  // namespace

IoResult append_dos(const std::string& path, std::string_view bytes, std::string_view first_lines) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return {errno};
    // A second recorder appending at the same moment waits here until this one has
    // closed the file, so that neither writes over the other's line. Where the file
    // system has no locks, the append goes on without.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return {e};
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return {EISDIR};
    }
    // The text goes over the end marks that close the file, and after a line end: a last
    // line that has none gets CR LF first, so that the new line is not glued onto it.
    const off_t size = st.st_size;
    const TextEnd end_of_text = text_end(fd, size);
    const off_t at = end_of_text.at;
    std::string text(size == 0 ? first_lines : std::string_view());
    if (end_of_text.before != '\r' && end_of_text.before != '\n') text += "\r\n";
    text += bytes;

    const off_t end = at + static_cast<off_t>(text.size());
    if (!write_all_at(fd, text, at) || (end < size && ::ftruncate(fd, end) != 0) || ::fsync(fd) != 0) {
        int e = errno;
        // Put the file back: drop what was added and restore the end marks it had.
        if (::ftruncate(fd, at) == 0 && at < size) {
            write_all_at(fd, std::string(static_cast<std::size_t>(size - at), kEndOfFile), at);
        }
        ::fsync(fd);
        ::close(fd);
        return {e};
    }
    if (::close(fd) != 0) return {errno};
    if (size == 0) sync_directory(path);
    return {};
}

IoResult replace_file(const std::string& given, std::string_view bytes) {
    // A symbolic link is followed, so that the file it names is the one replaced.
    std::string path = given;
    if (char* real = ::realpath(given.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    struct stat st {};
    bool existed = ::stat(path.c_str(), &st) == 0;
    std::vector<char> name(path.begin(), path.end());
    const char suffix[] = ".tmpXXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    int fd = ::mkstemp(name.data());
    if (fd < 0) return {errno};
    auto fail = [&](int e) {
        ::close(fd);
        ::unlink(name.data());
        return IoResult{e};
    };
    mode_t mode = existed ? (st.st_mode & 07777) : [] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    if (::fchmod(fd, mode) != 0) return fail(errno);
    if (!write_all_at(fd, bytes, 0)) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(name.data());
        return {e};
    }
    if (::rename(name.data(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(name.data());
        return {e};
    }
    sync_directory(path);
    return {};
}

}  // namespace sk
