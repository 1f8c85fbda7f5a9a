#include "lib/machine/screen_driver.h"

#include "lib/machine/dos_bios.h"
#include "lib/machine/machine_internal.h"

namespace {

constexpr uint8_t BLANK = 0x20;

void store_cell(uint8_t* at, int attr, int ch)
{
    at[0] = uint8_t(ch);
    at[1] = uint8_t(attr);
}

// `count` blank cells in `attr` from `offset` on.
void blank_cells(uint16_t offset, int count, int attr)
{
    uint8_t cells[2 * CELLS_PER_COPY];
    const int first = count < CELLS_PER_COPY ? count : CELLS_PER_COPY;
    for (int i = 0; i < first; ++i)
        store_cell(cells + 2 * i, attr, BLANK);
    for (int done = 0; done < count; done += CELLS_PER_COPY) {
        const int n = count - done < CELLS_PER_COPY ? count - done : CELLS_PER_COPY;
        write_video(uint16_t(offset + 2 * done), cells, 2 * n);
    }
}

void blank_rows(int first_row, int last_row, int left, int width, int attr, bool top_first)
{
    if (top_first) {
        for (int r = first_row; r <= last_row; ++r)
            blank_cells(cell_offset(r, left), width, attr);
    } else {
        for (int r = last_row; r >= first_row; --r)
            blank_cells(cell_offset(r, left), width, attr);
    }
}

// Forward, first cell first: a move onto a lower offset may overlap its source.
void copy_row_cells(uint16_t to, uint16_t from, int width)
{
    attached_machine().far_move(pc::FarAddress{video_segment, from},
                                pc::FarAddress{video_segment, to}, uint16_t(width * 2));
}

// `count` copies of `word` from the start of the video segment (graphics-mode clears).
void fill_words(uint16_t word, int count)
{
    uint8_t words[2 * CELLS_PER_COPY];
    for (int i = 0; i < CELLS_PER_COPY; ++i)
        store_cell(words + 2 * i, word >> 8, word & 0xFF);
    for (int done = 0; done < count; done += CELLS_PER_COPY) {
        const int n = count - done < CELLS_PER_COPY ? count - done : CELLS_PER_COPY;
        write_video(uint16_t(2 * done), words, 2 * n);
    }
}

// BIOS scroll-window-up with AL = 0 over the whole screen: a clear in `attr`.
void bios_clear(int attr)
{
    pc::Registers r;
    r.ax = 0x0600;
    r.set_bh(uint8_t(attr));
    r.cx = 0;
    r.set_dh(uint8_t(screen_rows - 1));
    r.set_dl(uint8_t(screen_cols - 1));
    issue_interrupt(0x10, r);
}

// Bit-mask register of the EGA/VGA graphics controller to all bits, so the clear reaches
// every pixel of a planar graphics mode.
void open_bit_mask() { out_word(0x3CE, 0xFF08); }

void set_cursor_lines(int start, int end)
{
    pc::Registers r;
    r.ax = 0x0100;
    r.set_ch(uint8_t(start));
    r.set_cl(uint8_t(end));
    issue_interrupt(0x10, r);
}

bool text_mode(int mode) { return mode <= 3 || mode == 7; }

}  // namespace

void install_screen_driver()
{
    screen_driver.put_cell = text_put_cell;
    screen_driver.scroll_screen_up = text_scroll_screen_up;
    screen_driver.scroll_rect_up = text_scroll_rect_up;
    screen_driver.scroll_rect_down = text_scroll_rect_down;
    screen_driver.fill_attr = text_fill_attr;
    screen_driver.save_span = text_save_span;
    screen_driver.restore_span = text_restore_span;
}

void text_put_cell(int row, int col, int attr, int ch)
{
    const uint16_t offset = cell_offset(row, col);
    uint8_t cell[2];
    if (drawing_mode == DRAW_XOR) {
        read_video(offset, cell, 2);
        store_cell(cell, cell[1] ^ attr, cell[0] ^ ch);
    } else {
        store_cell(cell, attr, ch);
    }
    write_video(offset, cell, 2);
}

void text_scroll_screen_up()
{
    const int cols = screen_cols;
    const int moved = (screen_rows - 1) * cols;
    if (moved > 0)
        copy_row_cells(0, uint16_t(cols * 2), moved);
    blank_cells(uint16_t(moved * 2), cols, screen_attr);
}

void text_scroll_rect_up(int top, int left, int bottom, int right, int lines, int attr)
{
    const int height = bottom - top + 1;
    const int width = right - left + 1;
    const unsigned count = uint16_t(lines);
    if (count == 0 || count >= unsigned(height)) {
        blank_rows(top, bottom, left, width, attr, true);
        return;
    }
    const uint16_t distance = uint16_t(count * screen_cols * 2);
    for (int dest = top; dest < top + height - int(count); ++dest) {
        const uint16_t to = cell_offset(dest, left);
        copy_row_cells(to, uint16_t(to + distance), width);
    }
    blank_rows(bottom - int(count) + 1, bottom, left, width, attr, true);
}

void text_scroll_rect_down(int top, int left, int bottom, int right, int lines, int attr)
{
    const int height = bottom - top + 1;
    const int width = right - left + 1;
    const unsigned count = uint16_t(lines);
    if (count == 0 || count >= unsigned(height)) {
        blank_rows(top, bottom, left, width, attr, false);
        return;
    }
    const uint16_t distance = uint16_t(count * screen_cols * 2);
    for (int dest = bottom; dest >= top + int(count); --dest) {
        const uint16_t to = cell_offset(dest, left);
        copy_row_cells(to, uint16_t(to - distance), width);
    }
    blank_rows(top, top + int(count) - 1, left, width, attr, true);
}

void text_fill_attr(int row, int col, int attr, int count)
{
    if (uint16_t(row) > uint16_t(screen_rows - 1))
        row = screen_rows - 1;
    if (col >= screen_cols || count <= 0)
        return;
    if (col + count - 1 >= screen_cols)
        count = screen_cols - col;
    uint8_t cells[2 * CELLS_PER_COPY];
    for (int done = 0; done < count; done += CELLS_PER_COPY) {
        const int n = count - done < CELLS_PER_COPY ? count - done : CELLS_PER_COPY;
        const uint16_t offset = cell_offset(row, col + done);
        read_video(offset, cells, 2 * n);
        for (int i = 0; i < n; ++i)
            cells[2 * i + 1] = uint8_t(attr);
        write_video(offset, cells, 2 * n);
    }
}

void text_save_span(int row, int first_col, int last_col, void* buffer)
{
    read_video(cell_offset(row, first_col), static_cast<uint8_t*>(buffer),
               (last_col - first_col + 1) * 2);
}

void text_restore_span(int row, int first_col, int last_col, const void* buffer)
{
    write_video(cell_offset(row, first_col), static_cast<const uint8_t*>(buffer),
                (last_col - first_col + 1) * 2);
}

void put_text_attr(int row, int col, int attr, const char* text)
{
    const uint16_t start = cell_offset(row, col);
    uint8_t cells[2 * CELLS_PER_COPY];
    int length = 0;
    while (text[length] != 0) {
        int n = 0;
        for (; n < CELLS_PER_COPY && text[length + n] != 0; ++n)
            store_cell(cells + 2 * n, attr, uint8_t(text[length + n]));
        write_video(uint16_t(start + 2 * length), cells, 2 * n);
        length += n;
    }
    screen_row = uint8_t(row);
    screen_col = uint8_t(col + length);
}

void put_text_at(int row, int col, const char* text) { put_text_attr(row, col, screen_attr, text); }

void put_text_here_attr(int attr, const char* text)
{
    put_text_attr(screen_row, screen_col, attr, text);
}

void put_text(const char* text) { put_text_attr(screen_row, screen_col, screen_attr, text); }

void set_cursor(int row, int col)
{
    screen_row = uint8_t(row);
    screen_col = uint8_t(col);
    set_hw_cursor(row, col);
}

void set_hw_cursor(int row, int col)
{
    pc::Registers r;
    r.ax = 0x0200;
    r.set_bh(video_page);
    r.set_dh(uint8_t(row));
    r.set_dl(uint8_t(col));
    issue_interrupt(0x10, r);
}

void get_cursor_shape(uint8_t* end_out, uint8_t* start_out)
{
    pc::Registers r;
    r.ax = 0x0300;
    r.set_bh(video_page);
    r = issue_interrupt(0x10, r);
    *end_out = r.cl();
    *start_out = r.ch();
}

void set_cursor_shape(int end, int start) { set_cursor_lines(start, end); }

void cursor_block()
{
    set_cursor_lines(0, video_mode < 7 ? 7 : 13);
    cursor_char = 0xDB;
}

void cursor_midline()
{
    if (video_mode < 7) {
        set_cursor_lines(3, 4);
    } else {
        set_cursor_lines(9, 10);
    }
    cursor_char = 0xC4;
}

void cursor_underline()
{
    // The 14-line monochrome cell has its underline at 12-13; with more than 25 rows the
    // BIOS uses an 8-line font there too.
    if (video_mode >= 7 && screen_rows <= 25) {
        set_cursor_lines(12, 13);
    } else {
        set_cursor_lines(6, 7);
    }
    cursor_char = 0x5F;
}

void cursor_hidden()
{
    set_cursor_lines(0x20, 0);
    cursor_char = 0x00;
}

void clear_screen()
{
    if (text_mode(video_mode)) {
        bios_clear(screen_attr);
    } else if (video_mode <= 6) {
        fill_words(0, 8192);
    } else {
        open_bit_mask();
        bios_clear(0);
    }
}

void clear_screen_attr(int fill)
{
    if (text_mode(video_mode)) {
        bios_clear(fill & 0xFF);
    } else if (video_mode <= 6) {
        fill_words(uint16_t(fill), 8192);
    } else if (video_mode == 8) {
        fill_words(uint16_t(fill), 16384);
    } else {
        open_bit_mask();
        bios_clear(fill & 0xFF);
    }
    pc::Registers r;
    r.ax = 0x0200;
    r.set_bh(video_page);
    r.dx = 0;
    issue_interrupt(0x10, r);
    screen_row = 0;
    screen_col = 0;
}
