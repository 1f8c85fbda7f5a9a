// Everything lib/window keeps from call to call, in one record with the values it has at load
// written beside each field: the window stack's state, the current window's and the text
// output's. A restart in the same process puts the record back as a whole
// (reset_window_state), so a field added here can never keep a value from the run before. The
// names the layers above use (current_window, win_top, ...) are declared by window.h and
// text_output.h as names of these fields.
#pragma once
#include <cstdint>

struct WindowRecord;

// The eight characters of frames and title brackets.
struct FrameStyle {
    unsigned char top_left;
    unsigned char top_right;
    unsigned char bottom_left;
    unsigned char bottom_right;
    unsigned char horizontal;
    unsigned char vertical;
    unsigned char title_left;   // bracket before a title in the frame line
    unsigned char title_right;  // bracket after it

    bool operator==(const FrameStyle&) const = default;
};

// Double lines: the style at load and for every window but the hex dump panel.
inline constexpr FrameStyle DEFAULT_FRAME_STYLE{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xB5, 0xC6};
// Double horizontal, single vertical lines: the hex dump panel's frame.
inline constexpr FrameStyle DUMP_FRAME_STYLE{0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3, 0xB5, 0xC6};

// The buffer that every printf-style writer but print_title formats into, and print_title's own.
// A longer text is cut to the buffer (size - 1 characters).
constexpr int FORMAT_BUFFER_SIZE = 320;
constexpr int TITLE_BUFFER_SIZE = 132;

// What the pending output attributes hold between calls.
constexpr int NO_ATTR = -1;

struct WindowState {
    FrameStyle frame_style = DEFAULT_FRAME_STYLE;

    WindowRecord* current_window = nullptr;
    int window_count = 0;
    int closing_window = 0;

    int win_top = 0, win_left = 0, win_bottom = 0, win_right = 0;
    int win_cursor_row = 0, win_cursor_col = 0;
    int win_attr = 0x07;
    int win_pixel_x = 0, win_pixel_y = 0;
    int win_clip_left = 0, win_clip_top = 0, win_clip_right = 0, win_clip_bottom = 0;

    int raised_top = 0, raised_left = 0, raised_bottom = 0, raised_right = 0;

    char format_buffer[FORMAT_BUFFER_SIZE] = {};
    char title_buffer[TITLE_BUFFER_SIZE] = {};
    int pending_screen_attr = NO_ATTR;
    int pending_window_attr = NO_ATTR;

    bool operator==(const WindowState&) const = default;
};

extern WindowState window_state;

// The whole record back to its values at load: the records of windows still open are freed
// first, without touching the screen, whose PC may be gone.
void reset_window_state();
