#include "ledger/command_line.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "ledger/file_safety.hpp"

namespace ledger {

namespace {

const ::option* option_of(const ::option* options, int value) {
    for (const ::option* o = options; o->name != nullptr; ++o)
        if (o->val == value) return o;
    return nullptr;
}

// getopt_long's complaint about an argument, in its own words, as a text (it prints none:
// opterr is 0). arg is the argument it stopped at.
std::string getopt_error(const ::option* options, int result, int optopt_value, std::string_view arg) {
    const bool long_form = arg.substr(0, 2) == "--";
    const ::option* option = option_of(options, optopt_value);
    if (result == ':') {
        if (long_form && option != nullptr) return "option '--" + std::string(option->name) + "' requires an argument";
        return "option requires an argument -- " + quoted(std::string(1, static_cast<char>(optopt_value)));
    }
    if (optopt_value != 0 && long_form && option != nullptr) {
        return "option '--" + std::string(option->name) + "' doesn't allow an argument";
    }
    if (optopt_value != 0) return "invalid option -- " + quoted(std::string(1, static_cast<char>(optopt_value)));
    // An unknown or ambiguous long option: getopt_long says which only on standard error.
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
    std::string candidates;
    for (const ::option* o = options; o->name != nullptr; ++o)
        if (std::string_view(o->name).substr(0, name.size()) == name) candidates += " '--" + std::string(o->name) + "'";
    if (candidates.empty()) return "unrecognized option '--" + std::string(name) + "'";
    return "option '--" + std::string(name) + "' is ambiguous; possibilities:" + candidates;
}

// "-" and a digit, or "-." and a digit: "-6", "-12.50", "-.5".
bool is_number(std::string_view arg) {
    const auto digit = [&](std::size_t i) { return i < arg.size() && arg[i] >= '0' && arg[i] <= '9'; };
    return arg.size() >= 2 && arg[0] == '-' && (digit(1) || (arg[1] == '.' && digit(2)));
}

}  // namespace

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string scan_command_line(std::string_view program, const std::vector<std::string>& args, const char* short_options,
                              const ::option* long_options, const OnOption& each, bool numbers_are_operands) {
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.emplace_back(program);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    // "-" first: operands come in order, as value 1; ":" first after it: a missing
    // argument is told apart from an unknown option.
    const std::string shorts = std::string("-:") + short_options;
    // A full restart of getopt's scan, for each command line: on no arguments, so that optind
    // is 1 and the first argument can be looked at before getopt takes it.
    optind = 0;
    opterr = 0;
    std::array<char*, 2> nothing = {argv[0], nullptr};
    ::getopt_long(1, nothing.data(), shorts.c_str(), long_options, nullptr);
    for (;;) {
        // Between two arguments (never inside a group of short options, whose argument
        // cannot start with "-" and a digit, as no option is a digit).
        if (numbers_are_operands && optind < argc && is_number(storage[static_cast<std::size_t>(optind)])) {
            if (auto stop = each(1, storage[static_cast<std::size_t>(optind)])) return *stop;
            ++optind;
            continue;
        }
        const int before = optind;
        const int result = ::getopt_long(argc, argv.data(), shorts.c_str(), long_options, nullptr);
        if (result == -1) break;
        if (result == '?' || result == ':') {
            // The argument it stopped at: the one before optind, or, inside a group of
            // short options ("-xy"), the one at optind.
            const int at = optind > before ? optind - 1 : optind;
            const std::string arg = at > 0 && at < argc ? storage[static_cast<std::size_t>(at)] : "";
            return getopt_error(long_options, result, optopt, arg);
        }
        if (auto stop = each(result, optarg != nullptr ? optarg : "")) return *stop;
    }
    for (int i = optind; i < argc; ++i) {
        if (auto stop = each(1, storage[static_cast<std::size_t>(i)])) return *stop;
    }
    return "";
}

std::optional<std::string> files_error(const std::vector<std::string>& files) {
    if (std::count(files.begin(), files.end(), "-") > 1) return "standard input ('-') given more than once";
    return std::nullopt;
}

int answer_command_line(std::string_view program, Action action, const std::string& help, const std::string& version,
                        const std::string& error) {
    const std::string name(program);
    const auto put = [&](const std::string& text) {
        if (write_all(1, text)) return 0;
        write_all(2, name + ": write error: " + std::strerror(errno) + "\n");
        return 1;
    };
    switch (action) {
        case Action::help: return put(help);
        case Action::version: return put(version);
        case Action::usage_error:
            write_all(2, name + ": " + error + "\nTry '" + name + " --help' for more information.\n");
            return 2;
        case Action::run: break;
    }
    return -1;
}

std::string version_text(std::string_view program, std::string_view version) {
    return std::string(program) + " (purslog) " + std::string(version) +
           "\n"
           "Copyright (c) 2026 the purslog developers\n"
           "License MIT: <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace ledger
