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
// each. With numbers_are_operands, an argument of "-" and a digit, or of "-." and a digit
// ("-6", "-12.50", "-.5"), that is no option's argument is an operand, not options. The
// usage error, "" when there is none.
std::string scan_command_line(std::string_view program, const std::vector<std::string>& args, const char* short_options,
                              const ::option* long_options, const OnOption& each, bool numbers_are_operands = false);

// What a command line asks for, with the options it gives.
enum class Action { run, help, version, usage_error };
template <class Options>
struct CommandLine {
    using Action = ledger::Action;
    Action action = Action::run;
    Options options;
    std::string error;  // for usage_error, without the program name

    static CommandLine usage_error(std::string message) {
        CommandLine c;
        c.action = Action::usage_error;
        c.error = std::move(message);
        return c;
    }
};

// What is wrong with the files to read: standard input named twice; none when nothing is.
std::optional<std::string> files_error(const std::vector<std::string>& files);

// The answer to a command line that asks for no run (help, version, a usage error):
// written, and the status to end with (0, or 2 for a usage error, 1 when the answer could
// not be written); -1 for a run.
int answer_command_line(std::string_view program, Action action, const std::string& help, const std::string& version,
                        const std::string& error);

// "'text'".
std::string quoted(std::string_view text);

// "program (purslog) VERSION" and the licence lines.
std::string version_text(std::string_view program, std::string_view version);

}  // namespace ledger
