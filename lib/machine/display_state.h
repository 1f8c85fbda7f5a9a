// The display state: what the screen driver, the window manager and the output operations know
// about the screen. Loaded once by the display set-up from the BIOS for the mode in force; until
// then it describes the standard 80 x 25 colour text screen, so the driver works on its own.
#pragma once
#include <cstdint>

// Every variable of this layer back to its value at load, as for a program started afresh (the
// link to the PC stays: the host sets it).
void reset_machine_state();

extern uint16_t video_segment;  // paragraph of the displayed page; every cell access goes here
extern uint16_t video_base;     // paragraph of the adapter's video memory for the mode
extern uint16_t screen_rows;
extern uint16_t screen_cols;
extern uint8_t video_mode;   // BIOS video mode; 0-3 and 7 are text modes
extern uint8_t video_page;   // active display page, passed to the BIOS cursor calls
extern uint16_t cell_bytes;  // bytes of video memory per cell as save_span copies them
extern uint8_t cell_width;   // character cell width in pixels (graphics modes and mode 7)
extern uint8_t cell_height;  // character cell height in scan lines, from the BIOS

// The screen-level output cursor and attribute (distinct from the window cursor and from the
// hardware cursor).
extern uint8_t screen_row;
extern uint8_t screen_col;
extern uint8_t screen_attr;

// The software cursor's character that get_key blinks in graphics modes; set by the cursor
// shape presets.
extern uint8_t cursor_char;

// The library's drawing mode for put_cell: plain stores, or exclusive-or into the cell (how the
// graphics-mode software cursor is drawn and removed again). The values are those of the
// EGA/VGA data-rotate register's function bits.
inline constexpr uint8_t DRAW_PLAIN = 0x00;
inline constexpr uint8_t DRAW_XOR = 0x18;
extern uint8_t drawing_mode;
