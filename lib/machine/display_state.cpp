#include "lib/machine/display_state.h"

#include "lib/machine/display_setup.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/machine_internal.h"
#include "lib/machine/screen_clock.h"
#include "lib/machine/screen_driver.h"
#include "lib/machine/timing.h"

// The standard 80 x 25 colour text screen until the display set-up loads the real state.
uint16_t video_segment = 0xB800;
uint16_t video_base = 0xB800;
uint16_t screen_rows = 25;
uint16_t screen_cols = 80;
uint8_t video_mode = 3;
uint8_t video_page = 0;
uint16_t cell_bytes = 2;
uint8_t cell_width = 0;
uint8_t cell_height = 0;
uint8_t screen_row = 0;
uint8_t screen_col = 0;
uint8_t screen_attr = 0x07;
uint8_t cursor_char = 0x5F;
uint8_t drawing_mode = DRAW_PLAIN;

void reset_machine_state()
{
    video_segment = 0xB800;
    video_base = 0xB800;
    screen_rows = 25;
    screen_cols = 80;
    video_mode = 3;
    video_page = 0;
    cell_bytes = 2;
    cell_width = 0;
    cell_height = 0;
    screen_row = 0;
    screen_col = 0;
    screen_attr = 0x07;
    cursor_char = 0x5F;
    drawing_mode = DRAW_PLAIN;
    screen_driver = {};
    dos_error = 0;
    transfer_segment = 0;
    reset_display_detection();
    reset_screen_clock();
    reset_timing();
}
