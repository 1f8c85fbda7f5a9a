/* The idle peer: an ncurses program that shows a clock of seconds at row 1, column 70 and wakes
 * once a second to update it, ending on 'q'. */
#include <curses.h>
#include <time.h>

int main(void) {
    initscr();
    cbreak();
    noecho();
    curs_set(0);
    for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        struct tm local;
        localtime_r(&now.tv_sec, &local);
        mvprintw(1, 70, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
        refresh();
        /* Until the next second begins, or a key. */
        timeout(1000 - (int)(now.tv_nsec / 1000000));
        if (getch() == 'q') break;
    }
    endwin();
    return 0;
}
