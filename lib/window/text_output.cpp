// Text output into the current window and onto the screen: direct writers, teletype writers
// with control characters, wrapping and scrolling, titles in frames, attribute spans, the
// window cursor and the interior's clear and scrolls.
#include "lib/window/text_output.h"

#include <cstdarg>
#include <cstdio>

#include "lib/machine/display_state.h"
#include "lib/machine/screen_driver.h"
#include "lib/machine/sound.h"

// Formats into `buffer`, cutting what does not fit; returns the length kept.
static int format_into(char* buffer, int size, const char* format, va_list args)
{
    int length = std::vsnprintf(buffer, size_t(size), format, args);
    if (length < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return length < size ? length : size - 1;
}

static int text_length(const char* text)
{
    int length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// ---- direct writers ------------------------------------------------------------------------

void print_at(int row, int col, const char* text)
{
    put_text_attr(win_top + row, win_left + col, win_attr, text);
}

void print_at_attr(int row, int col, int attr, const char* text)
{
    put_text_attr(win_top + row, win_left + col, attr, text);
}

int print_here_attr(int attr, const char* text)
{
    put_text_attr(win_cursor_row, win_cursor_col, attr, text);
    int length = text_length(text);
    win_cursor_col += length;
    return length;
}

int print_here(const char* text) { return print_here_attr(win_attr, text); }

int printf_at(int row, int col, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = format_into(format_buffer, FORMAT_BUFFER_SIZE, format, args);
    va_end(args);
    print_at_attr(row, col, win_attr, format_buffer);
    return length;
}

int printf_at_attr(int row, int col, int attr, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = format_into(format_buffer, FORMAT_BUFFER_SIZE, format, args);
    va_end(args);
    print_at_attr(row, col, attr, format_buffer);
    return length;
}

// The formatted text may hold a NUL (a %c of 0): the cells stop there, but the cursor moves
// on by the whole formatted length, as the length returned says.
static int print_formatted_here(int attr, int length)
{
    put_text_attr(win_cursor_row, win_cursor_col, attr, format_buffer);
    win_cursor_col += length;
    return length;
}

int printf_here(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = format_into(format_buffer, FORMAT_BUFFER_SIZE, format, args);
    va_end(args);
    return print_formatted_here(win_attr, length);
}

int printf_here_attr(int attr, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = format_into(format_buffer, FORMAT_BUFFER_SIZE, format, args);
    va_end(args);
    return print_formatted_here(attr, length);
}

// ---- screen-level writers --------------------------------------------------------------------

// Eager wrap: a column that reaches the right edge moves to the start of the next row at once;
// the scroll waits for the next character.
static void advance_screen_col()
{
    ++screen_col;
    if (screen_col >= screen_cols) {
        screen_col = 0;
        ++screen_row;
    }
}

void print_screen_here_attr(int attr, const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        if (screen_row >= screen_rows) {
            screen_row = uint8_t(screen_rows - 1);
            scroll_screen_up();
        }
        put_cell(screen_row, screen_col, attr, static_cast<unsigned char>(*p));
        advance_screen_col();
    }
}

void print_screen_attr(int row, int col, int attr, const char* text)
{
    screen_row = uint8_t(row);
    screen_col = uint8_t(col);
    print_screen_here_attr(attr, text);
}

void print_screen(int row, int col, const char* text)
{
    print_screen_attr(row, col, screen_attr, text);
}

void print_screen_here(const char* text) { print_screen_here_attr(screen_attr, text); }

// The cursor has passed the last row: one row back up and the screen scrolled, the new last
// line blank in the pending attribute.
static void screen_scroll(int pending)
{
    --screen_row;
    screen_attr = uint8_t(pending);
    scroll_screen_up();
}

static void screen_line_feed(int pending, int to_column_0)
{
    ++screen_row;
    if (to_column_0)
        screen_col = 0;
    if (screen_row >= screen_rows)
        screen_scroll(pending);
}

void put_screen_char(int ch)
{
    if (pending_screen_attr == NO_ATTR)
        pending_screen_attr = screen_attr;
    const int char_attr = screen_attr;
    const int pending = pending_screen_attr;

    switch (ch & 0xFF) {
    case 7:
        dos_beep();
        break;
    case 8:
        if (screen_col > 0)
            --screen_col;
        break;
    case 9:
        for (int i = 0; i < tab_width; ++i) {
            screen_attr = uint8_t(char_attr);
            pending_screen_attr = pending;
            put_screen_char(' ');
        }
        break;
    case 10:
        screen_line_feed(pending, 1);
        break;
    case 11:
        screen_line_feed(pending, 0);
        break;
    case 12:
        for (int i = 0; i < screen_rows; ++i)
            screen_line_feed(pending, 1);
        break;
    case 13:
        screen_col = 0;
        break;
    default:
        if (screen_row >= screen_rows)
            screen_scroll(pending);
        put_cell(screen_row, screen_col, char_attr, ch & 0xFF);
        advance_screen_col();
        break;
    }

    screen_attr = uint8_t(char_attr);
    pending_screen_attr = NO_ATTR;
}

void write_screen_here_attr(int attr, const char* text)
{
    const int before = screen_attr;
    screen_attr = uint8_t(attr);
    for (const char* p = text; *p != '\0'; ++p) {
        // Lines that scrolling uncovers take the attribute that was in force before the call.
        pending_screen_attr = before;
        put_screen_char(static_cast<unsigned char>(*p));
    }
    screen_attr = uint8_t(before);
}

void write_screen_attr(int row, int col, int attr, const char* text)
{
    screen_row = uint8_t(row);
    screen_col = uint8_t(col);
    write_screen_here_attr(attr, text);
}

void write_screen(int row, int col, const char* text)
{
    write_screen_attr(row, col, screen_attr, text);
}

void write_screen_here(const char* text) { write_screen_here_attr(screen_attr, text); }

// ---- window-level writers --------------------------------------------------------------------

static void scroll_interior_up()
{
    if (win_top <= win_bottom && win_left <= win_right)
        scroll_rect_up(win_top, win_left, win_bottom, win_right, 1, win_attr);
}

void print_window_here_attr(int attr, const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        // Lazy wrap: the cursor may rest just right of the interior until the next character.
        if (win_cursor_col > win_right) {
            win_cursor_col = win_left;
            ++win_cursor_row;
        }
        if (win_cursor_row > win_bottom) {
            win_cursor_row = win_bottom;
            scroll_interior_up();
        }
        put_cell(win_cursor_row, win_cursor_col, attr, static_cast<unsigned char>(*p));
        ++win_cursor_col;
    }
}

void print_window_attr(int row, int col, int attr, const char* text)
{
    win_cursor_row = win_top + row;
    win_cursor_col = win_left + col;
    print_window_here_attr(attr, text);
}

void print_window(int row, int col, const char* text)
{
    print_window_attr(row, col, win_attr, text);
}

void print_window_here(const char* text) { print_window_here_attr(win_attr, text); }

static void window_bottom_check()
{
    if (win_cursor_row > win_bottom) {
        --win_cursor_row;
        scroll_interior_up();
    }
}

static void window_line_feed(int to_left)
{
    ++win_cursor_row;
    if (to_left)
        win_cursor_col = win_left;
    window_bottom_check();
}

void put_window_char(int ch)
{
    if (pending_window_attr == NO_ATTR)
        pending_window_attr = win_attr;
    const int attr = pending_window_attr;

    switch (ch & 0xFF) {
    case 7:
        dos_beep();
        break;
    case 8:
        if (win_cursor_col > win_left)
            --win_cursor_col;
        break;
    case 9:
        for (int i = 0; i < tab_width; ++i) {
            pending_window_attr = attr;
            put_window_char(' ');
        }
        break;
    case 10:
        window_line_feed(1);
        break;
    case 11:
        window_line_feed(0);
        break;
    case 12:
        for (int i = 0; i < win_bottom - win_top; ++i)
            window_line_feed(1);
        break;
    case 13:
        win_cursor_col = win_left;
        break;
    default:
        if (win_cursor_col > win_right) {
            win_cursor_col = win_left;
            ++win_cursor_row;
        }
        window_bottom_check();
        put_cell(win_cursor_row, win_cursor_col, attr, ch & 0xFF);
        ++win_cursor_col;
        break;
    }

    pending_window_attr = NO_ATTR;
}

void write_window_here_attr(int attr, const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        pending_window_attr = attr;
        put_window_char(static_cast<unsigned char>(*p));
    }
}

void write_window_attr(int row, int col, int attr, const char* text)
{
    win_cursor_row = win_top + row;
    win_cursor_col = win_left + col;
    write_window_here_attr(attr, text);
}

void write_window(int row, int col, const char* text)
{
    write_window_attr(row, col, win_attr, text);
}

void write_window_here(const char* text) { write_window_here_attr(win_attr, text); }

// ---- single operations -----------------------------------------------------------------------

void put_window_cell(int row, int col, int attr, int ch)
{
    const int abs_row = win_top + row;
    const int abs_col = win_left + col;
    // Only the right and bottom edges limit it: a position above or left of the interior is
    // the caller's to choose, as with every other window writer.
    if (abs_row > win_bottom || abs_col > win_right)
        return;
    put_cell(abs_row, abs_col, attr, ch);
}

int print_title(int position, int attr, const char* format, ...)
{
    if (current_window == nullptr || !(current_window->flags & WF_FRAME))
        return 0;

    va_list args;
    va_start(args, format);
    int length = format_into(title_buffer, TITLE_BUFFER_SIZE, format, args);
    va_end(args);

    int room = win_right - win_left - 1;
    if (room < 0)
        room = 0;
    if (length > room) {
        length = room;
        title_buffer[length] = '\0';
    }

    int col;
    if (position == 1 || position == 4)
        col = win_left + 1;
    else if (position == 2 || position == 5)
        col = win_right - length;
    else
        col = (win_left + win_right - length) / 2 + 1;
    const int row = position > 2 ? win_bottom + 1 : win_top - 1;

    put_cell(row, col - 1, current_window->frame_attr, frame_style.title_left);
    put_cell(row, col + length, current_window->frame_attr, frame_style.title_right);
    print_screen_attr(row, col, attr, title_buffer);
    return length;
}

void paint_attr(int row, int col, int attr, int count)
{
    int abs_row = win_top + row;
    if (abs_row > win_bottom)
        abs_row = win_bottom;
    const int abs_col = win_left + col;
    if (abs_col > win_right || count <= 0)
        return;
    if (abs_col + count - 1 > win_right)
        count = win_right - abs_col + 1;
    fill_attr(abs_row, abs_col, attr, count);
}

void set_window_cursor(int row, int col)
{
    int abs_row = win_top + row;
    int abs_col = win_left + col;
    if (abs_row < 0)
        abs_row = 0;
    if (abs_col < 0)
        abs_col = 0;
    if (abs_row > win_bottom)
        abs_row = win_bottom;
    if (abs_col > win_right)
        abs_col = win_right;
    win_cursor_row = abs_row;
    win_cursor_col = abs_col;
    set_hw_cursor(abs_row, abs_col);
}

void clear_window()
{
    if (win_top <= win_bottom && win_left <= win_right)
        scroll_rect_up(win_top, win_left, win_bottom, win_right, 0, win_attr);
    set_window_cursor(0, 0);
}

void scroll_window_up()
{
    if (win_top <= win_bottom && win_left <= win_right)
        scroll_rect_up(win_top, win_left, win_bottom, win_right, 1, win_attr);
}

void scroll_window_down()
{
    if (win_top <= win_bottom && win_left <= win_right)
        scroll_rect_down(win_top, win_left, win_bottom, win_right, 1, win_attr);
}
