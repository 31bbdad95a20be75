#include "ledger/data_directory.hpp"

#include <cstdlib>

namespace ledger {

std::string data_directory() {
    const char* value = std::getenv(kDataDirectoryVariable);
    return value != nullptr ? std::string(value) : std::string();
}

std::string in_directory(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && path.back() != '/') path += '/';
    return path += name;
}

}  // namespace ledger
