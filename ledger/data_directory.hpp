// Where the suite keeps its two data files when a command line names no place for them:
// the directory that PURSLOG_DIR names, else the current one. A program's own directory
// option and its file operands win; recorder/startup.cpp and the tools' command lines ask here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledger {

inline constexpr const char* kDataDirectoryVariable = "PURSLOG_DIR";
inline constexpr std::string_view kLedgerName = "purslog.dat";
inline constexpr std::string_view kAbbreviationsName = "purslog.brf";

// The value of PURSLOG_DIR, "" when it is unset or empty (the current directory); a "~" at
// its start is HOME.
std::string data_directory();

// name in directory, with one slash between them; name alone when directory is "".
std::string in_directory(std::string_view directory, std::string_view name);

// The files a command-line tool reads: those its command line named, else the ledger in
// directory.
std::vector<std::string> files_to_read(std::vector<std::string> named, std::string_view directory);

}  // namespace ledger
