#include "app/help_pager.h"

#include "app/colour_scheme.h"
#include "app/help_text.h"
#include "app/shadowed_window.h"
#include "lib/machine/keyboard.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

constexpr int HELP_LEFT = 5;
constexpr int HELP_RIGHT = 73;
constexpr int HELP_HEIGHT = HELP_PAGE_LINES + 2;
constexpr int TITLE_BOTTOM_LEFT = 4;

}  // namespace

void show_help_page(int first)
{
    clear_window();
    for (int i = 0; i < HELP_PAGE_LINES; ++i)
        print_at(i, 1, HELP_TEXT[first + i]);
}

int show_help(int row, int /*col*/)
{
    WindowRecord* window = open_shadowed_window(row, HELP_LEFT, row + HELP_HEIGHT - 1, HELP_RIGHT);
    if (window == nullptr)
        return 0;
    print_title(TITLE_BOTTOM_LEFT, colour_scheme.bar_attr, " Use PgUp, PgDn or ESC to exit ");

    int first = 0;
    show_help_page(first);
    for (KeyCode key = read_key(); key != KEY_ESC; key = read_key()) {
        if (key == KEY_PGUP) {
            if (first != 0) {
                first -= HELP_PAGE_LINES;
                show_help_page(first);
            }
        } else if (key == KEY_PGDN) {
            if (first != HELP_LAST_PAGE) {
                first += HELP_PAGE_LINES;
                show_help_page(first);
            }
        } else {
            show_help_page(first);
        }
    }
    close_window(window);
    return 0;
}
