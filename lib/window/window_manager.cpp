// The window stack: opening, closing, selecting and raising overlapping windows, each keeping
// the screen cells it covers so that what lies beneath can be put back.
//
// All screen access goes through the screen driver's slots; saved cells are moved with the
// machine layer's memory moves.
#include "lib/window/window.h"

#include "lib/window/text_output.h"

#include <cstdlib>

#include "lib/machine/display_state.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/screen_driver.h"
#include "lib/machine/sound.h"
#include "lib/machine/timing.h"

constinit WindowState window_state;

// Scratch area of one swap. A swap moves one row at a time through it: 8,500 bytes hold any
// text row of up to 255 columns, but a graphics row of tall cells (80 columns of 128 bytes in a
// 32-line EGA/VGA cell) needs room for the widest row the display has.
static constexpr int SWAP_SCRATCH_BYTES = 8500;

static uint32_t swap_scratch_bytes()
{
    const uint32_t widest_row = uint32_t(screen_cols) * cell_bytes;
    return widest_row > SWAP_SCRATCH_BYTES ? widest_row : SWAP_SCRATCH_BYTES;
}

static constexpr int SHADOW_BOTTOM_CHAR = 0xDF;  // upper half block
static constexpr int SHADOW_RIGHT_CHAR = 0xDB;   // full block

void set_frame_style(const FrameStyle* style)
{
    if (style != nullptr)
        frame_style = *style;
}

// ---- geometry of a record and its saved cells ------------------------------------------------

static int has_shadow(const WindowRecord* w) { return (w->flags & WF_SHADOW) != 0; }
static int outer_width(const WindowRecord* w) { return w->right - w->left + 1; }
// Cells per row after the top row: the shadow column's slot is always there with WF_SHADOW.
static int row_stride(const WindowRecord* w) { return outer_width(w) + has_shadow(w); }

// Last column of a row below the top one that the window and its shadow cover on screen.
static int row_end_col(const WindowRecord* w)
{
    if (has_shadow(w) && w->right + 1 < screen_cols)
        return w->right + 1;
    return w->right;
}

static int bottom_shadow_on_screen(const WindowRecord* w)
{
    return has_shadow(w) && w->bottom + 1 < screen_rows;
}

static int bottom_shadow_end_col(const WindowRecord* w)
{
    return w->right + 1 < screen_cols ? w->right + 1 : screen_cols - 1;
}

static uint8_t* top_row_cells(WindowRecord* w) { return w->saved_cells; }

// Saved cells of screen row `row` (top + 1 .. bottom).
static uint8_t* body_row_cells(WindowRecord* w, int row)
{
    long cells = outer_width(w) + long(row - w->top - 1) * row_stride(w);
    return w->saved_cells + cells * cell_bytes;
}

static uint8_t* bottom_shadow_cells(WindowRecord* w)
{
    long cells = outer_width(w) + long(w->bottom - w->top) * row_stride(w);
    return w->saved_cells + cells * cell_bytes;
}

static int interior_inset(const WindowRecord* w) { return (w->flags & WF_FRAME) ? 1 : 0; }

// Clears a rectangle, which may be empty (the interior of a framed window two cells high or
// wide): the driver expects top <= bottom and left <= right.
static void clear_rect(int top, int left, int bottom, int right, int attr)
{
    if (top <= bottom && left <= right)
        scroll_rect_up(top, left, bottom, right, 0, attr);
}

// ---- drawing ---------------------------------------------------------------------------------

void draw_frame(int top, int left, int bottom, int right, int attr)
{
    put_cell(top, left, attr, frame_style.top_left);
    put_cell(top, right, attr, frame_style.top_right);
    put_cell(bottom, left, attr, frame_style.bottom_left);
    put_cell(bottom, right, attr, frame_style.bottom_right);
    for (int col = left + 1; col < right; ++col)
        put_cell(top, col, attr, frame_style.horizontal);
    for (int col = left + 1; col < right; ++col)
        put_cell(bottom, col, attr, frame_style.horizontal);
    for (int row = top + 1; row < bottom; ++row) {
        put_cell(row, left, attr, frame_style.vertical);
        put_cell(row, right, attr, frame_style.vertical);
    }
}

static void draw_shadow_cell(const WindowRecord* w, int row, int col, int block_char)
{
    if (w->flags & WF_SHADOW_ATTR)
        fill_attr(row, col, w->shadow_attr, 1);
    else
        put_cell(row, col, w->shadow_attr, block_char);
}

static void draw_shadow(const WindowRecord* w)
{
    if (w->bottom + 1 < screen_rows) {
        for (int col = w->left + 1; col <= w->right + 1; ++col)
            if (col < screen_cols)
                draw_shadow_cell(w, w->bottom + 1, col, SHADOW_BOTTOM_CHAR);
    }
    if (w->right + 1 < screen_cols) {
        for (int row = w->top + 1; row <= w->bottom; ++row)
            draw_shadow_cell(w, row, w->right + 1, SHADOW_RIGHT_CHAR);
    }
}

// The growing frame of WF_EXPLODE: rectangles from the centre outward, the smaller inset
// shrinking by one a step and the larger by its proportional step.
static void explode_window(const WindowRecord* w)
{
    int v = (w->bottom - w->top) / 2 - 1;
    int h = (w->right - w->left) / 2 - 1;
    if (v == 0)
        v = 1;
    if (h == 0)
        h = 1;
    int row_step = 1, col_step = 1;
    if (v > h)
        row_step = v / h;
    else
        col_step = h / v;
    int steps = v < h ? v : h;
    int k = 1;
    while (steps > 0) {
        if (w->flags & WF_SOUND) {
            sound_tone(60 * k, 1);
            k += 5;
        }
        clear_rect(w->top + v, w->left + h, w->bottom - v, w->right - h, w->text_attr);
        draw_frame(w->top + v, w->left + h, w->bottom - v, w->right - h, w->frame_attr);
        if (v > 0)
            v -= row_step;
        if (h > 0)
            h -= col_step;
        delay_dos_time(0, 0, 1);
        --steps;
    }
}

// ---- saved cells -----------------------------------------------------------------------------

static void copy_span(int to_screen, int row, int first_col, int last_col, uint8_t* cells)
{
    if (to_screen)
        restore_span(row, first_col, last_col, cells);
    else
        save_span(row, first_col, last_col, cells);
}

// Every span under the window and its shadow, between the screen and its slot in saved_cells.
static void copy_background(WindowRecord* w, int to_screen)
{
    copy_span(to_screen, w->top, w->left, w->right, top_row_cells(w));
    for (int row = w->top + 1; row <= w->bottom; ++row)
        copy_span(to_screen, row, w->left, row_end_col(w), body_row_cells(w, row));
    if (bottom_shadow_on_screen(w))
        copy_span(to_screen, w->bottom + 1, w->left + 1, bottom_shadow_end_col(w),
                  bottom_shadow_cells(w));
}

void save_background(WindowRecord* w) { copy_background(w, 0); }

void restore_background(WindowRecord* w) { copy_background(w, 1); }

int swap_out_window(WindowRecord* w)
{
    if (w->flags & WF_SWAPPED)
        return -1;
    uint8_t* scratch = static_cast<uint8_t*>(std::malloc(swap_scratch_bytes()));
    if (scratch == nullptr)
        return -1;
    w->flags |= WF_SWAPPED;
    const int width_bytes = outer_width(w) * cell_bytes;

    // The window's own cells go into saved_cells, its background back onto the screen.
    save_span(w->top, w->left, w->right, scratch);
    restore_span(w->top, w->left, w->right, top_row_cells(w));
    mem_move(top_row_cells(w), scratch, width_bytes);
    for (int row = w->top + 1; row <= w->bottom; ++row) {
        uint8_t* saved = body_row_cells(w, row);
        save_span(row, w->left, w->right, scratch);
        // Up to the shadow column, so that what lay under the right shadow shows again; its
        // slot keeps that background.
        restore_span(row, w->left, row_end_col(w), saved);
        mem_move(saved, scratch, width_bytes);
    }
    if (bottom_shadow_on_screen(w))
        restore_span(w->bottom + 1, w->left + 1, bottom_shadow_end_col(w), bottom_shadow_cells(w));

    std::free(scratch);
    return 0;
}

int swap_in_window(WindowRecord* w)
{
    if (!(w->flags & WF_SWAPPED))
        return -1;
    uint8_t* scratch = static_cast<uint8_t*>(std::malloc(swap_scratch_bytes()));
    if (scratch == nullptr)
        return -1;
    w->flags &= ~WF_SWAPPED;
    const int width_bytes = outer_width(w) * cell_bytes;
    const int row_bytes = (row_end_col(w) - w->left + 1) * cell_bytes;

    // What is on screen now becomes the background; the window's image goes back on top.
    save_span(w->top, w->left, w->right, scratch);
    restore_span(w->top, w->left, w->right, top_row_cells(w));
    mem_move(top_row_cells(w), scratch, width_bytes);
    for (int row = w->top + 1; row <= w->bottom; ++row) {
        uint8_t* saved = body_row_cells(w, row);
        save_span(row, w->left, row_end_col(w), scratch);
        restore_span(row, w->left, w->right, saved);
        mem_move(saved, scratch, row_bytes);
    }
    if (bottom_shadow_on_screen(w))
        save_span(w->bottom + 1, w->left + 1, bottom_shadow_end_col(w), bottom_shadow_cells(w));
    if (has_shadow(w))
        draw_shadow(w);

    std::free(scratch);
    return 0;
}

// ---- the stack ---------------------------------------------------------------------------------

static WindowRecord* topmost_from(WindowRecord* w)
{
    while (w != nullptr && w->above != nullptr)
        w = w->above;
    return w;
}

// The current-window state goes back into the current window's record.
static void store_current_state()
{
    WindowRecord* w = current_window;
    if (w == nullptr)
        return;
    w->cursor_row = uint8_t(win_cursor_row);
    w->cursor_col = uint8_t(win_cursor_col);
    w->text_attr = uint8_t(win_attr);
    w->pixel_x = int16_t(win_pixel_x);
    w->pixel_y = int16_t(win_pixel_y);
}

static void load_current_state(const WindowRecord* w)
{
    const int inset = interior_inset(w);
    win_top = w->top + inset;
    win_left = w->left + inset;
    win_bottom = w->bottom - inset;
    win_right = w->right - inset;
    win_cursor_row = w->cursor_row;
    win_cursor_col = w->cursor_col;
    win_attr = w->text_attr;
    win_pixel_x = w->pixel_x;
    win_pixel_y = w->pixel_y;
    win_clip_left = w->clip_left;
    win_clip_top = w->clip_top;
    win_clip_right = w->clip_right - 1;
    win_clip_bottom = w->clip_bottom - 1;
}

WindowRecord* open_window(int top, int left, int bottom, int right, int text_attr, int frame_attr,
                          int shadow_attr, int flags)
{
    // Unsigned comparisons against the screen size turn negative values away as well.
    if (uint16_t(bottom) >= screen_rows || uint16_t(right) >= screen_cols || top < 0 || left < 0 ||
        top >= bottom || left >= right)
        return nullptr;

    const int height = bottom - top + 1;
    const int width = right - left + 1;
    uint16_t cells = uint16_t(height * width);
    if (flags & WF_SHADOW)
        cells = uint16_t(cells + height + width);
    const uint32_t saved_bytes = uint32_t(cells) * cell_bytes;
    void* block = std::malloc(sizeof(WindowRecord) + saved_bytes);
    if (block == nullptr)
        return nullptr;
    WindowRecord* w = static_cast<WindowRecord*>(block);

    if (window_count != 0 && current_window != nullptr) {
        store_current_state();
        current_window->flags &= ~WF_CURRENT;
    }

    ++window_count;
    WindowRecord* old_top = topmost_from(current_window);
    w->below = old_top;
    w->above = nullptr;
    if (old_top != nullptr)
        old_top->above = w;
    current_window = w;

    w->top = uint8_t(top);
    w->bottom = uint8_t(bottom);
    w->left = uint8_t(left);
    w->right = uint8_t(right);
    w->cursor_row = uint8_t(top + 1);
    w->cursor_col = uint8_t(left + 1);
    w->text_attr = uint8_t(text_attr);
    w->frame_attr = uint8_t(frame_attr);
    w->shadow_attr = uint8_t(shadow_attr);
    w->flags = uint16_t((flags & ~(WF_CURRENT | WF_SWAPPED | WF_MARKED)) | WF_CURRENT);
    w->saved_cells = reinterpret_cast<uint8_t*>(w + 1);

    win_top = w->top;
    win_left = w->left;
    win_bottom = w->bottom;
    win_right = w->right;
    win_cursor_row = w->cursor_row;
    win_cursor_col = w->cursor_col;
    win_attr = w->text_attr;

    save_background(w);

    if (w->flags & WF_FRAME) {
        if (w->flags & WF_EXPLODE)
            explode_window(w);
        draw_frame(w->top, w->left, w->bottom, w->right, w->frame_attr);
        clear_rect(w->top + 1, w->left + 1, w->bottom - 1, w->right - 1, w->text_attr);
        ++win_top;
        ++win_left;
        --win_bottom;
        --win_right;
    } else {
        clear_rect(w->top, w->left, w->bottom, w->right, w->text_attr);
    }

    win_pixel_x = win_clip_left = cell_width * win_left;
    win_pixel_y = win_clip_top = cell_height * win_top;
    w->pixel_x = w->clip_left = int16_t(win_clip_left);
    w->pixel_y = w->clip_top = int16_t(win_clip_top);
    w->clip_right = int16_t(cell_width * (win_right + 1));
    w->clip_bottom = int16_t(cell_height * (win_bottom + 1));
    win_clip_right = w->clip_right - 1;
    win_clip_bottom = w->clip_bottom - 1;

    if (has_shadow(w))
        draw_shadow(w);
    return w;
}

int lies_outside(int top, int left, int bottom, int right)
{
    auto outcode = [](int row, int col) {
        int code = 0;
        if (col < raised_left)
            code |= 1;
        if (row < raised_top)
            code |= 2;
        if (col > raised_right)
            code |= 4;
        if (row > raised_bottom)
            code |= 8;
        return code;
    };
    return outcode(top, left) & outcode(bottom, right);
}

// The rectangle a window disturbs on screen: its outer rectangle, grown by the shadow's row and
// column when it casts one.
static void covered_rect(const WindowRecord* w, int* top, int* left, int* bottom, int* right)
{
    *top = w->top;
    *left = w->left;
    *bottom = w->bottom + has_shadow(w);
    *right = w->right + has_shadow(w);
}

// Whether `x` touches what `y` covers, shadows included. Keep the shadows in: a test of the
// outer rectangles alone misses a window that only a shadow reaches, and then closing the setup
// form, whose shadow falls on the hex dump panel, brings back the panel's old "(original)" title
// over the new bytes.
static int windows_touch(const WindowRecord* x, const WindowRecord* y)
{
    int top, left, bottom, right;
    covered_rect(y, &raised_top, &raised_left, &raised_bottom, &raised_right);
    covered_rect(x, &top, &left, &bottom, &right);
    return !lies_outside(top, left, bottom, right);
}

void raise_window(WindowRecord* w)
{
    if (w == nullptr || w->above == nullptr)
        return;

    // Mark every window above w that touches w or a window already marked: those are the ones
    // whose cells a swap of w (or of a marked window) disturbs. Shadows count, since a swap
    // puts back the cells under a shadow and draws the shadow afresh.
    int overlap = 0;
    for (WindowRecord* x = w->above; x != nullptr; x = x->above) {
        int touches = windows_touch(x, w);
        for (WindowRecord* y = w->above; !touches && y != x; y = y->above)
            if (y->flags & WF_MARKED)
                touches = windows_touch(x, y);
        if (touches) {
            x->flags |= WF_MARKED;
            overlap = 1;
        } else {
            x->flags &= ~WF_MARKED;
        }
    }
    raised_top = w->top;
    raised_left = w->left;
    raised_bottom = w->bottom;
    raised_right = w->right;

    WindowRecord* top = topmost_from(w);
    if (overlap) {
        for (WindowRecord* x = top; x != w; x = x->below)
            if (x->flags & WF_MARKED)
                swap_out_window(x);
        swap_out_window(w);
        for (WindowRecord* x = w->above; x != nullptr; x = x->above)
            if (x->flags & WF_MARKED)
                swap_in_window(x);
        if (!closing_window)
            swap_in_window(w);
    }

    if (w->below != nullptr)
        w->below->above = w->above;
    w->above->below = w->below;
    top->above = w;
    w->below = top;
    w->above = nullptr;

    if (!overlap && closing_window)
        restore_background(w);
}

void select_window(WindowRecord* w)
{
    if (w == nullptr)
        return;
    if (!closing_window) {
        if (w->above != nullptr)
            raise_window(w);
        // The window left keeps its WF_CURRENT: only opening a window takes the bit away.
        store_current_state();
    }
    current_window = w;
    w->flags |= WF_CURRENT;
    load_current_state(w);
}

void close_window(WindowRecord* w)
{
    if (w == nullptr)
        return;
    closing_window = 1;
    if (w->above != nullptr)
        raise_window(w);
    else
        restore_background(w);

    if (w->flags & WF_SOUND) {
        sound_tone(2000, 2);
        sound_tone(500, 2);
    }

    --window_count;
    if (window_count == 0) {
        current_window = nullptr;
    } else if (w->below != nullptr) {
        w->below->above = nullptr;
    }
    if (current_window == w)
        select_window(w->below);

    std::free(w);
    closing_window = 0;
}

void reset_window_state()
{
    WindowRecord* top = current_window;
    while (top != nullptr && top->above != nullptr)
        top = top->above;
    while (top != nullptr) {
        WindowRecord* below = top->below;
        std::free(top);
        top = below;
    }
    window_state = WindowState{};
}
