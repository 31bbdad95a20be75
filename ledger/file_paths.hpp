// The small path and error helpers that the file-safety sources (file_safety.cpp,
// in_place.cpp, output_file.cpp) share.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

#include "ledger/file_safety.hpp"

namespace ledger {

// The block in which files are copied and written.
constexpr std::size_t kFileBlock = 65536;

// The directory of a path ("." for a bare name) and its last component.
inline std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}
inline std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline IoResult errno_result() { return {errno != 0 ? errno : EIO}; }

}  // namespace ledger
