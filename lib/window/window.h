#pragma once
// LUVOS windows: a stack of overlapping rectangular text windows with saved backgrounds,
// optional frames and shadows, and the current-window state that all window-relative output
// (text_output.h) goes through.
//
// Coordinates are absolute screen rows and columns from 0 at the top left; rectangles are
// inclusive. A window with WF_FRAME has its frame on the outer rows and columns and an interior
// one cell smaller on every side.
#include <cstdint>

#include "lib/window/window_state.h"

// ---- window flags ------------------------------------------------------------------------
// Callers pass WF_FRAME, WF_SHADOW, WF_EXPLODE, WF_SOUND and WF_SHADOW_ATTR; the other bits
// belong to the window manager.
constexpr int WF_FRAME = 0x01;    // frame on the outer rectangle, interior inset by one
constexpr int WF_CURRENT = 0x02;  // set when made current; open_window clears the previous one's
constexpr int WF_SHADOW = 0x04;   // shadow one row below and one column to the right
constexpr int WF_EXPLODE = 0x08;  // a framed window opens with a growing-frame animation
constexpr int WF_SOUND = 0x10;    // rising tones while opening, two tones when closing
constexpr int WF_SWAPPED = 0x20;  // saved_cells holds the window's image (during a raise)
constexpr int WF_SHADOW_ATTR = 0x40;  // shadow recolours the cells beneath with shadow_attr
constexpr int WF_MARKED = 0x80;       // overlaps the window being raised

// ---- frame styles --------------------------------------------------------------------------
// FrameStyle, DEFAULT_FRAME_STYLE and DUMP_FRAME_STYLE: window_state.h.
// The style in force; open_window, draw_frame and print_title draw with it.
inline constexpr FrameStyle& frame_style = window_state.frame_style;
// Make a copy of *style the style in force.
void set_frame_style(const FrameStyle* style);

// ---- the window record ----------------------------------------------------------------------
// One per open window. open_window allocates the record and its saved cells as one block;
// close_window frees it. The handle must not be used after closing.

struct WindowRecord {
    uint8_t top;  // outer rectangle
    uint8_t bottom;
    uint8_t left;
    uint8_t right;
    uint8_t cursor_row;  // text cursor (absolute), kept here while not current
    uint8_t cursor_col;
    int16_t pixel_x;  // graphics text position, kept here while not current
    int16_t pixel_y;
    int16_t clip_left;    // cell_width * interior left
    int16_t clip_top;     // cell_height * interior top
    int16_t clip_right;   // cell_width * (interior right + 1)
    int16_t clip_bottom;  // cell_height * (interior bottom + 1)
    uint8_t text_attr;    // interior text attribute, kept here while not current
    uint8_t frame_attr;   // frame and title brackets
    uint8_t shadow_attr;
    uint16_t flags;       // WF_*
    WindowRecord* above;  // next higher in the stack, nullptr for the topmost
    WindowRecord* below;  // next lower, nullptr for the bottom-most
    // The cells beneath the window and its shadow (its own image while WF_SWAPPED), cell_bytes
    // each, in this layout: the outer top row left..right (W cells); then each row top+1..bottom
    // as left..right plus, with WF_SHADOW, one slot for the shadow column right+1 (present even
    // when that column is off screen); then, with WF_SHADOW and bottom+1 on screen, row bottom+1
    // from left+1 to right+1 (or to the last screen column).
    uint8_t* saved_cells;
};

// ---- window-manager state ---------------------------------------------------------------------
// nullptr when no window is open
inline constexpr WindowRecord*& current_window = window_state.current_window;
inline constexpr int& window_count = window_state.window_count;
// nonzero while close_window runs
inline constexpr int& closing_window = window_state.closing_window;

// The current window's interior (absolute), text cursor (absolute) and text attribute. While a
// window is current these live only here; they go back into its record when another window is
// opened or selected.
inline constexpr int& win_top = window_state.win_top;
inline constexpr int& win_left = window_state.win_left;
inline constexpr int& win_bottom = window_state.win_bottom;
inline constexpr int& win_right = window_state.win_right;
inline constexpr int& win_cursor_row = window_state.win_cursor_row;
inline constexpr int& win_cursor_col = window_state.win_cursor_col;
inline constexpr int& win_attr = window_state.win_attr;
// Graphics text position and pixel clip rectangle (inclusive) of the current window.
inline constexpr int& win_pixel_x = window_state.win_pixel_x;
inline constexpr int& win_pixel_y = window_state.win_pixel_y;
inline constexpr int& win_clip_left = window_state.win_clip_left;
inline constexpr int& win_clip_top = window_state.win_clip_top;
inline constexpr int& win_clip_right = window_state.win_clip_right;
inline constexpr int& win_clip_bottom = window_state.win_clip_bottom;

// The reference rectangle of lies_outside. raise_window sets it to each rectangle it tests against
// (a window with its shadow's row and column) and leaves the raised window's outer rectangle in it.
inline constexpr int& raised_top = window_state.raised_top;
inline constexpr int& raised_left = window_state.raised_left;
inline constexpr int& raised_bottom = window_state.raised_bottom;
inline constexpr int& raised_right = window_state.raised_right;

// ---- operations --------------------------------------------------------------------------------
// Open a window on the outer rectangle; it becomes the topmost and current window. Returns
// nullptr, changing nothing, for a rectangle that is off screen or smaller than two rows and two
// columns, or when no memory is left for the record. Coordinates and attributes are used in
// their low byte, flags whole.
WindowRecord* open_window(int top, int left, int bottom, int right, int text_attr, int frame_attr,
                          int shadow_attr, int flags);
// Remove the window and put back what lay beneath it; frees the record. nullptr is ignored.
void close_window(WindowRecord* w);
// Bring the window to the front if others lie above it and make it current. nullptr is ignored.
void select_window(WindowRecord* w);
// Frame of the style in force on the rectangle (which must lie on the screen), in attr. Touches
// neither the stack nor the current-window state.
void draw_frame(int top, int left, int bottom, int right, int attr);

// The machinery of raising, open for the layers that know what they are doing (and for tests).
// Move w, which has windows above it, to the top of the stack, repainting what overlaps it. The
// windows swapped are those above w that touch w, or a window above w already being swapped,
// shadows included: a swap puts back the cells under a shadow, so whatever covers them must be
// swapped as well. While closing_window is set, w is left off the screen.
void raise_window(WindowRecord* w);
// Nonzero when the rectangle lies wholly above, below, left or right of the raised_* rectangle.
int lies_outside(int top, int left, int bottom, int right);
// Copy the cells under the window and its shadow from the screen into saved_cells / back.
void save_background(WindowRecord* w);
void restore_background(WindowRecord* w);
// Exchange the window's on-screen image with its saved background: out puts the background on
// screen and keeps the image (sets WF_SWAPPED), in does the reverse. 0, or -1 when nothing was
// done (already in that state, or no scratch memory).
int swap_out_window(WindowRecord* w);
int swap_in_window(WindowRecord* w);
