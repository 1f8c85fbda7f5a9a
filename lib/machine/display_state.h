// The display state: what the screen driver, the window manager and the output operations know
// about the screen. Loaded once by the display set-up from the BIOS for the mode in force; until
// then it describes the standard 80 x 25 colour text screen, so the driver works on its own.
// The values live in the layer's record (machine_state.h); these are their names.
#pragma once
#include <cstdint>

#include "lib/machine/machine_state.h"

// paragraph of the displayed page; every cell access goes here
inline constexpr uint16_t& video_segment = machine_state.video_segment;
// paragraph of the adapter's video memory for the mode
inline constexpr uint16_t& video_base = machine_state.video_base;
inline constexpr uint16_t& screen_rows = machine_state.screen_rows;
inline constexpr uint16_t& screen_cols = machine_state.screen_cols;
// BIOS video mode; 0-3 and 7 are text modes
inline constexpr uint8_t& video_mode = machine_state.video_mode;
// active display page, passed to the BIOS cursor calls
inline constexpr uint8_t& video_page = machine_state.video_page;
// bytes of video memory per cell as save_span copies them
inline constexpr uint16_t& cell_bytes = machine_state.cell_bytes;
// character cell width in pixels (graphics modes and mode 7)
inline constexpr uint8_t& cell_width = machine_state.cell_width;
// character cell height in scan lines, from the BIOS
inline constexpr uint8_t& cell_height = machine_state.cell_height;

// The screen-level output cursor and attribute (distinct from the window cursor and from the
// hardware cursor).
inline constexpr uint8_t& screen_row = machine_state.screen_row;
inline constexpr uint8_t& screen_col = machine_state.screen_col;
inline constexpr uint8_t& screen_attr = machine_state.screen_attr;

// The software cursor's character that get_key blinks in graphics modes; set by the cursor
// shape presets.
inline constexpr uint8_t& cursor_char = machine_state.cursor_char;

// The library's drawing mode for put_cell (DRAW_PLAIN or DRAW_XOR).
inline constexpr uint8_t& drawing_mode = machine_state.drawing_mode;
