// The C++ floor of the start-up figures (bench/ratios): bench/floor_c.c with the dynamic C++
// runtime loaded as well, as the screen programs load it. The difference between the two is
// what that runtime costs each start.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <string>

// Used, so that the linker keeps both libraries however it is told to link.
void (*volatile keep[])() = {reinterpret_cast<void (*)()>(initscr), reinterpret_cast<void (*)()>(tigetstr)};

int main() {
    // Built at run time, so that the C++ runtime is needed and loaded.
    const std::string line = std::string("Libraries loaded") + (keep[0] != nullptr ? "\r\n" : "\n");
    if (write(STDOUT_FILENO, line.data(), line.size()) < 0) return 1;
    for (;;) pause();
}
