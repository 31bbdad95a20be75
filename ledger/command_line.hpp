// The command line of the suite's tools, as GNU programs read theirs (getopt_long: long
// options, "--opt=value" or "--opt value", unique prefixes, "--", "-" an operand, short
// options grouped), with getopt's complaints as texts instead of lines on standard error;
// and the --version text they share.
#pragma once

#include <getopt.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ledger {

// One option as it comes (its value in the table, 1 for an operand) with its argument.
// Nothing goes on; a text stops the scan: the usage error, or "" for none (--help).
using OnOption = std::function<std::optional<std::string>(int value, const std::string& argument)>;

// Scans the arguments after the program name in order: every option and operand goes to
// each. The usage error, "" when there is none.
std::string scan_command_line(std::string_view program, const std::vector<std::string>& args, const char* short_options,
                              const ::option* long_options, const OnOption& each);

// "'text'".
std::string quoted(std::string_view text);

// "program (purslog) VERSION" and the licence lines.
std::string version_text(std::string_view program, std::string_view version);

}  // namespace ledger
