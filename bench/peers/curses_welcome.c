/* The start-up peer: an ncurses program that draws what ZELTIR's first frame shows (a backdrop
 * of shaded blocks on rows 1-24, a framed window with a shadow and two lines of welcome text),
 * then waits for 'q' or a signal. */
#include <curses.h>
#include <locale.h>

int main(void) {
    setlocale(LC_ALL, "");
    initscr();
    cbreak();
    noecho();
    curs_set(0);
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    init_pair(2, COLOR_BLACK, COLOR_CYAN);
    init_pair(3, COLOR_WHITE, COLOR_BLACK);
    attrset(COLOR_PAIR(1));
    for (int row = 1; row < 25; ++row) mvhline(row, 0, ACS_CKBOARD, 80);
    WINDOW* shadow = newwin(6, 57, 20, 14);
    wbkgd(shadow, COLOR_PAIR(3));
    wnoutrefresh(stdscr);
    wnoutrefresh(shadow);
    WINDOW* welcome = newwin(6, 57, 19, 12);
    wbkgd(welcome, COLOR_PAIR(2));
    box(welcome, 0, 0);
    mvwaddstr(welcome, 1, 9, "Use arrow keys to navigate through menus.");
    mvwaddstr(welcome, 2, 2, "NOTE: It is a good idea to save original CMOS data.");
    wnoutrefresh(welcome);
    doupdate();
    while (getch() != 'q') {}
    endwin();
    return 0;
}
