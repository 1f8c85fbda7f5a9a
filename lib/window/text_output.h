#pragma once
// LUVOS text output: strings and characters into the current window (window-relative
// coordinates, row 0 column 0 = the interior's top-left cell) or onto the screen (absolute
// coordinates and the screen cursor screen_row/screen_col/screen_attr of the screen driver).
//
// Families: a name ending in _attr takes an explicit attribute, one with "here" writes at the
// cursor, printf_ formats like printf (cut to the formatting buffer, never overflowing) and
// returns the formatted length; print_ writes control characters as characters, write_ and
// put_*_char interpret them (bell, backspace, tab, line feed, vertical tab, form feed, return).
//
// The families are whole as the library's interface; ZELTIR itself does not call printf_here,
// printf_here_attr, print_screen_here, write_screen, write_screen_here, print_window_here,
// write_window_attr, write_window, write_window_here, write_window_here_attr, put_window_cell,
// scroll_window_up or scroll_window_down.

#include "lib/window/window.h"

#if defined(__GNUC__)
#define LUVOS_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define LUVOS_PRINTF(fmt, first)
#endif

// Spaces written for a tab character (from the current column, not to a tab stop).
inline constexpr int tab_width = 8;

// The buffer that every printf-style writer but print_title formats into, and print_title's own
// (sizes in window_state.h). A longer text is cut to the buffer (size - 1 characters).
inline constexpr char (&format_buffer)[FORMAT_BUFFER_SIZE] = window_state.format_buffer;
inline constexpr char (&title_buffer)[TITLE_BUFFER_SIZE] = window_state.title_buffer;

// Pending output attributes of the two teletype writers: the attribute that a scroll caused by
// the next character blanks its line in (screen) or that the next character is written in
// (window). NO_ATTR between calls.
inline constexpr int& pending_screen_attr = window_state.pending_screen_attr;
inline constexpr int& pending_window_attr = window_state.pending_window_attr;

// ---- direct writers ----------------------------------------------------------------------------
// One attribute, consecutive screen cells from the start, no clipping, wrapping, scrolling or
// control characters. The window cursor is moved only by the "here" members, by the length.
void print_at(int row, int col, const char* text);
void print_at_attr(int row, int col, int attr, const char* text);
int print_here(const char* text);
int print_here_attr(int attr, const char* text);
int printf_at(int row, int col, const char* format, ...) LUVOS_PRINTF(3, 4);
int printf_at_attr(int row, int col, int attr, const char* format, ...) LUVOS_PRINTF(4, 5);
int printf_here(const char* format, ...) LUVOS_PRINTF(1, 2);
int printf_here_attr(int attr, const char* format, ...) LUVOS_PRINTF(2, 3);

// ---- screen-level writers (absolute, screen cursor, eager wrap, whole-screen scroll) -----------
void print_screen_attr(int row, int col, int attr, const char* text);
void print_screen(int row, int col, const char* text);
void print_screen_here(const char* text);
void print_screen_here_attr(int attr, const char* text);
void put_screen_char(int ch);
void write_screen_attr(int row, int col, int attr, const char* text);
void write_screen(int row, int col, const char* text);
void write_screen_here(const char* text);
void write_screen_here_attr(int attr, const char* text);

// ---- window-level writers (window-relative, window cursor, lazy wrap, interior scroll) ---------
void print_window_attr(int row, int col, int attr, const char* text);
void print_window(int row, int col, const char* text);
void print_window_here(const char* text);
void print_window_here_attr(int attr, const char* text);
void put_window_char(int ch);
void write_window_attr(int row, int col, int attr, const char* text);
void write_window(int row, int col, const char* text);
void write_window_here(const char* text);
void write_window_here_attr(int attr, const char* text);

// ---- single operations -------------------------------------------------------------------------
// One cell at the window-relative position, unless right of win_right or below win_bottom.
void put_window_cell(int row, int col, int attr, int ch);
// A title in the current window's frame (nothing without WF_FRAME), cut to the interior width
// less two, between the style's brackets in the window's frame_attr. position: 1 and 4 left,
// 2 and 5 right, others centred; above 2 on the bottom frame line, else the top one.
// Returns the title's length as written.
int print_title(int position, int attr, const char* format, ...) LUVOS_PRINTF(3, 4);
// Give count cells from the window-relative position the attribute attr, keeping the characters;
// stops at win_right, a row below the interior is taken as its last row.
void paint_attr(int row, int col, int attr, int count);
// Move the window cursor and the hardware cursor, limited to the interior.
void set_window_cursor(int row, int col);
// Clear the interior in win_attr and home the cursor.
void clear_window();
// Scroll the interior by one line; the uncovered line is blank in win_attr.
void scroll_window_up();
void scroll_window_down();
