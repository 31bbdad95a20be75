/* A floor for the start-up figures (bench/ratios): a C program that loads what the screen
 * programs load but the C++ runtime (the C library and curses' two libraries), writes one
 * line and waits to be ended. Its time is what exec and the loader cost before any work. */
#include <curses.h>
#include <term.h>
#include <unistd.h>

/* Used, so that the linker keeps both libraries however it is told to link. */
void (*volatile keep[])(void) = {(void (*)(void))initscr, (void (*)(void))tigetstr};

int main(void) {
    static const char line[] = "Libraries loaded\r\n";
    if (write(STDOUT_FILENO, line, sizeof line - 1) < 0) return 1;
    for (;;) pause();
}
