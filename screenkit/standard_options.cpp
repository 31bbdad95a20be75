/*
 * Answers a lone help or version word: answer_standard_option picks the text, write_all sends it
 * straight to the descriptor, and the outcome becomes the exit status.
 */
#include "screenkit/standard_options.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifndef PURS_VERSION
#error "PURS_VERSION is set by the build (the project's version)"
#endif

namespace sk {

namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part of the bytes, as on a pipe; the rest goes in the next round.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string version_text(std::string_view program) {
    // clang-format off
    return std::string(program) + " (purslog) " PURS_VERSION "\n"
           "Copyright (c) 2026 the purslog developers\n"
           "License MIT: <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
    // clang-format on
}

std::optional<int> answer_standard_option(int argc, const char* const* argv, std::string_view program,
                                          std::string_view usage) {
    // argv[0] is the program's name, so a count of 2 means one word; with a second word even
    // --help is left to the program.
    if (argc != 2) return std::nullopt;
    const std::string_view word = argv[1];
    std::string text;
    if (word == "--help" || word == "-h") {
        text = usage;
    } else if (word == "--version" || word == "-V") {
        text = version_text(program);
    } else {
        return std::nullopt;
    }
    if (write_all(1, text)) return 0;
    // errno still holds the failed write's error; the message takes it before the next write can
    // change it.
    const std::string error = std::string(program) + ": write error: " + std::strerror(errno) + "\n";
    write_all(2, error);
    return 1;
}

}  // namespace sk
