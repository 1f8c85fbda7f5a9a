#include "app/start_up.h"

#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "app/colour_scheme.h"
#include "lib/entry/text_routines.h"
#include "lib/machine/display_setup.h"
#include "lib/machine/display_state.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/screen_clock.h"
#include "lib/machine/screen_driver.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

constexpr int BACKDROP_FIRST_ROW = 1;
constexpr int BACKDROP_LAST_ROW = 24;
constexpr int BACKDROP_CHAR = 0xB1;

void paint_backdrop_rows(int ch, int attr)
{
    char row_text[81];
    for (int i = 0; i < 80; ++i)
        row_text[i] = char(ch);
    row_text[80] = '\0';
    for (int row = BACKDROP_FIRST_ROW; row <= BACKDROP_LAST_ROW; ++row)
        put_text_attr(row, 0, attr, row_text);
}

void paint_backdrop() { paint_backdrop_rows(BACKDROP_CHAR, colour_scheme.backdrop_attr); }

// Every later screen redraws the hex dump into this window, so the program cannot run without
// it: say why on a plain screen and end with a failure code.
[[noreturn]] void fail_without_dump_window()
{
    set_frame_style(&DEFAULT_FRAME_STYLE);
    clear_screen_attr(0x07);
    // The backdrop went onto rows 1-24 whatever the screen's height; a short screen's clear
    // leaves it there.
    paint_backdrop_rows(' ', 0x07);
    // open_window refuses a rectangle off the screen before it asks for memory. The size is the
    // one the display set-up found: with ADAPTER set it comes from the BIOS data area, where the
    // MDA, Hercules and CGA BIOSes keep no row count.
    if (DUMP_WINDOW_BOTTOM >= screen_rows || DUMP_WINDOW_RIGHT >= screen_cols) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "ZELTIR: the hex dump window does not fit a screen of %d columns and %d %s.",
                      int(screen_cols), int(screen_rows), screen_rows == 1 ? "row" : "rows");
        put_text_attr(0, 0, 0x07, line);
        // A narrow screen wraps the first line; the second starts below it.
        const int next_row = screen_cols > 0 ? 1 + (text_length(line) - 1) / screen_cols : 1;
        if (std::getenv("ADAPTER") != nullptr)
            std::snprintf(line, sizeof line,
                          "That is the screen the display set-up found, with ADAPTER=%d.",
                          int(adapter_code));
        else
            std::snprintf(line, sizeof line, "That is the screen the display set-up found.");
        put_text_attr(next_row, 0, 0x07, line);
        set_cursor(next_row + 1, 0);
    } else {
        put_text_attr(0, 0, 0x07, "ZELTIR: not enough memory for the CMOS hex dump window.");
        set_cursor(1, 0);
    }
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
