#include "lib/machine/display_state.h"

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
