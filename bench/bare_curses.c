/* The peer the screen programs are measured against (bench/ratios): a bare curses
 * program in C that draws one framed screen and waits in getch() for "q". It does what
 * every curses program must, and nothing more. */
#include <curses.h>
#include <locale.h>

int main(void) {
    setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    nonl();
    if (has_colors()) {
        start_color();
        init_pair(1, COLOR_YELLOW, COLOR_BLUE);
    }
    box(stdscr, 0, 0);
    attron(COLOR_PAIR(1));
    mvaddstr(2, 30, " Bare curses ready ");
    attroff(COLOR_PAIR(1));
    mvaddstr(4, 4, "Press q to end");
    refresh();
    while (getch() != 'q') {
    }
    endwin();
    return 0;
}
