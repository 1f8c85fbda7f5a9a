#include "app/start_up.h"

#include "app/colour_scheme.h"
#include "lib/machine/display_setup.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/screen_clock.h"
#include "lib/machine/screen_driver.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

WindowRecord* dump_window;
uint8_t saved_cursor_start;
uint8_t saved_cursor_end;
int clock_running = 1;

namespace {

constexpr int BACKDROP_FIRST_ROW = 1;
constexpr int BACKDROP_LAST_ROW = 24;
constexpr int BACKDROP_CHAR = 0xB1;

void paint_backdrop()
{
    char row_text[81];
    for (int i = 0; i < 80; ++i)
        row_text[i] = char(BACKDROP_CHAR);
    row_text[80] = '\0';
    for (int row = BACKDROP_FIRST_ROW; row <= BACKDROP_LAST_ROW; ++row)
        put_text_attr(row, 0, colour_scheme.backdrop_attr, row_text);
}

// Every later screen redraws the hex dump into this window, so the program cannot run without
// it: say so on a plain screen and end with a failure code.
[[noreturn]] void fail_without_dump_window()
{
    set_frame_style(&DEFAULT_FRAME_STYLE);
    clear_screen_attr(0x07);
    put_text_attr(0, 0, 0x07, "ZELTIR: not enough memory for the CMOS hex dump window.");
    set_cursor(1, 0);
    set_cursor_shape(saved_cursor_end, saved_cursor_start);
    dos_exit(STARTUP_FAILURE_EXIT_CODE);
}

}  // namespace

void start_up()
{
    setup_display();
    choose_colour_scheme(video_mode);
    clear_screen();
    paint_backdrop();

    get_cursor_shape(&saved_cursor_end, &saved_cursor_start);
    cursor_hidden();

    set_frame_style(&DUMP_FRAME_STYLE);
    dump_window = open_window(DUMP_WINDOW_TOP, DUMP_WINDOW_LEFT, DUMP_WINDOW_BOTTOM,
                              DUMP_WINDOW_RIGHT, colour_scheme.dump_attr, colour_scheme.dump_attr,
                              colour_scheme.shadow_attr, WF_FRAME);
    if (dump_window == nullptr)
        fail_without_dump_window();
    print_at(1, 9, "Use arrow keys to navigate through menus.");
    print_at(2, 2, "NOTE: It is a good idea to save original CMOS data.");
    set_frame_style(&DEFAULT_FRAME_STYLE);

    // Any key cuts the welcome short; it is consumed here and does nothing else.
    wait_key_or_timeout(3);
    clear_window();

    clock_on(CLOCK_ROW, CLOCK_COL, colour_scheme.backdrop_attr);

    // 250 ms delay, 30 characters per second.
    set_typematic(0, 31);
}
