#include "ledger/data_directory.hpp"

#include <cstdlib>

namespace ledger {

std::string data_directory() {
    const char* value = std::getenv(kDataDirectoryVariable);
    std::string directory = value != nullptr ? value : "";
    // A "~" that the shell left, quoted in a profile, is the home directory, as in hledger's
    // LEDGER_FILE.
    const char* home = std::getenv("HOME");
    if ((directory == "~" || directory.starts_with("~/")) && home != nullptr && *home != '\0') {
        directory.replace(0, 1, home);
    }
    return directory;
}

std::string in_directory(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && path.back() != '/') path += '/';
    return path += name;
}

std::vector<std::string> files_to_read(std::vector<std::string> named, std::string_view directory) {
    if (named.empty()) named.push_back(in_directory(directory, kLedgerName));
    return named;
}

}  // namespace ledger
