// The screen access driver: the lowest layer of the screen library. Everything shown is
// written here, straight into video memory.
//
// The seven cell and rectangle operations live in a table of slots, filled once by
// install_screen_driver; every caller goes through the slots (the inline forwarders below do
// that), so another driver could be installed in their place.
#pragma once
#include <cstdint>

#include "lib/machine/display_state.h"
#include "lib/machine/machine_state.h"

// The slots (ScreenDriver, machine_state.h); empty until install_screen_driver runs.
inline constexpr ScreenDriver& screen_driver = machine_state.screen_driver;

// Puts the text-mode operations into the slots. Called once by the display set-up, after the
// display state is loaded.
void install_screen_driver();

// The text-mode operations themselves (what install_screen_driver installs).
void text_put_cell(int row, int col, int attr, int ch);
void text_scroll_screen_up();
void text_scroll_rect_up(int top, int left, int bottom, int right, int lines, int attr);
void text_scroll_rect_down(int top, int left, int bottom, int right, int lines, int attr);
void text_fill_attr(int row, int col, int attr, int count);
void text_save_span(int row, int first_col, int last_col, void* buffer);
void text_restore_span(int row, int first_col, int last_col, const void* buffer);

// Calls through the slots.
//   put_cell: writes (attr << 8 | ch) at (row, col); no clipping; the screen cursor stays.
//   scroll_screen_up: every row up by one, the last row blanked in screen_attr.
//   scroll_rect_up/down: the inclusive rectangle by `lines` rows; lines 0 or >= its height
//     clears it; cells outside it are never touched.
//   fill_attr: the attributes of `count` cells from (row, col), characters kept; clipped to
//     the last row and to the end of the row (the only clipping operation).
//   save_span/restore_span: cells (character, attribute bytes) of one row, first_col to
//     last_col inclusive, to or from `buffer`.
inline void put_cell(int row, int col, int attr, int ch)
{
    screen_driver.put_cell(row, col, attr, ch);
}
inline void scroll_screen_up() { screen_driver.scroll_screen_up(); }
inline void scroll_rect_up(int top, int left, int bottom, int right, int lines, int attr)
{
    screen_driver.scroll_rect_up(top, left, bottom, right, lines, attr);
}
// Also part of the library's interface; ZELTIR itself does not call it directly.
inline void scroll_rect_down(int top, int left, int bottom, int right, int lines, int attr)
{
    screen_driver.scroll_rect_down(top, left, bottom, right, lines, attr);
}
inline void fill_attr(int row, int col, int attr, int count)
{
    screen_driver.fill_attr(row, col, attr, count);
}
inline void save_span(int row, int first_col, int last_col, void* buffer)
{
    screen_driver.save_span(row, first_col, last_col, buffer);
}
inline void restore_span(int row, int first_col, int last_col, const void* buffer)
{
    screen_driver.restore_span(row, first_col, last_col, buffer);
}

// Text writers. Each character of the NUL-terminated text goes into the next cell; nothing is
// interpreted, clipped or wrapped (a long text runs on into the next row). screen_col advances
// as an 8-bit value by the number of characters written. put_text_here_attr and put_text are
// part of the library's interface; ZELTIR itself does not call them.
void put_text_attr(int row, int col, int attr,
                   const char* text);  // screen_row = row, screen_col = col + length
void put_text_at(int row, int col, const char* text);  // in screen_attr
void put_text_here_attr(int attr, const char* text);   // at (screen_row, screen_col)
void put_text(const char* text);                       // at the screen cursor in screen_attr

// The hardware cursor.
void set_cursor(int row, int col);     // records screen_row/screen_col and moves the cursor
void set_hw_cursor(int row, int col);  // moves the cursor only
// Stores the end scan line into *end_out and the start line (with its control bits) into
// *start_out. Note the order: end first, as set_cursor_shape takes them.
void get_cursor_shape(uint8_t* end_out, uint8_t* start_out);
void set_cursor_shape(int end, int start);
// Shape presets; each also sets cursor_char. cursor_midline is part of the library's interface;
// ZELTIR itself does not call it.
void cursor_block();
void cursor_midline();
void cursor_underline();
void cursor_hidden();

// clear_screen: the whole screen in screen_attr; cursors unchanged.
// clear_screen_attr: the whole screen with `fill` (attribute in its low byte in text modes,
// the whole word as the pattern in the CGA and Hercules graphics modes), then the hardware and
// screen cursors to (0, 0).
void clear_screen();
void clear_screen_attr(int fill);
