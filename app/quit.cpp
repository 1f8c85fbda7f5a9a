#include "app/colour_scheme.h"
#include "app/commands.h"
#include "app/shadowed_window.h"
#include "app/start_up.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/screen_clock.h"
#include "lib/machine/screen_driver.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

int quit_program(int row, int col)
{
    WindowRecord* farewell = open_shadowed_window(row, col, row + 2, col + 35);
    if (farewell != nullptr)
        print_here(" May the batteries be with you... ");

    // The timer hook must be gone before the process ends; only unhook what is hooked.
    if (clock_running) {
        clock_running = 0;
        clock_off();
    }

    wait_key_or_timeout(3);
    close_window(farewell);

    clear_screen_attr(0x07);
    set_cursor_shape(saved_cursor_end, saved_cursor_start);
    dos_exit(0);
}
