// A disk that fills up, for the tests of the writers: pwrite, which the ledger library
// writes every byte with, is replaced in the test program by one that stops with ENOSPC once
// free_bytes are used up (a write that crosses the limit is cut short, as on a real disk).
// Include in one source of a test program only.
#pragma once

#include <dlfcn.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

namespace full_disk {

inline long long free_bytes = -1;  // -1: no limit

// Sets the room left for the life of the object.
struct Limit {
    explicit Limit(long long bytes) { free_bytes = bytes; }
    ~Limit() { free_bytes = -1; }
};

}  // namespace full_disk

extern "C" ssize_t pwrite(int fd, const void* buf, std::size_t n, off_t offset) {
    using Real = ssize_t (*)(int, const void*, std::size_t, off_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "pwrite"));
    long long& room = full_disk::free_bytes;
    if (room >= 0) {
        if (room == 0 && n > 0) {
            errno = ENOSPC;
            return -1;
        }
        if (static_cast<long long>(n) > room) n = static_cast<std::size_t>(room);
    }
    const ssize_t done = real(fd, buf, n, offset);
    if (room >= 0 && done > 0) room -= done;
    return done;
}

extern "C" ssize_t pwrite64(int fd, const void* buf, std::size_t n, off_t offset) { return pwrite(fd, buf, n, offset); }
