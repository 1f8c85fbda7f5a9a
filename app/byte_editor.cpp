#include "app/byte_editor.h"

#include "app/colour_scheme.h"
#include "app/commands.h"
#include "app/field_decoding.h"
#include "app/hex_dump.h"
#include "app/shadowed_window.h"
#include "app/start_up.h"
#include "lib/entry/number_routines.h"
#include "lib/entry/text_routines.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/screen_driver.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {


// The dump's layout: byte i on row i / 16 at column 5 + 3 * (i % 16).
constexpr int FIRST_COLUMN = 5;
constexpr int LAST_COLUMN = 50;
constexpr int LAST_ROW = 3;
constexpr int COLUMN_STEP = 3;
constexpr int ROW_STEP = 16;

// clang-format off
constexpr const char* HELP_LINES[] = {
    "Use arrows, Home and End keys",
    "to locate desired bytes.",
    "Esc aborts any changes and ENTER",
    "writes to CMOS. In case of error,",
    "you can use CMOS I/O menu Restore",
    "option.",
    "",
    "All the data is in hex notation.",
    "Cheksum will be automatically",
    "calculated when editing is over.",
    "See Technical Reference if not",
    "sure about the values below.",
};
// clang-format on
constexpr int HELP_BAR_ROWS = 6;

int is_hex_digit(int key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'F'); }

void go_to(int index, int row, int column)
{
    edit_index = index;
    edit_row = row;
    edit_column = column;
}

void move_right()
{
    if (edit_column == LAST_COLUMN && edit_row == LAST_ROW)
        go_to(0, 0, FIRST_COLUMN);
    else if (edit_column == LAST_COLUMN)
        go_to(edit_index + 1, edit_row + 1, FIRST_COLUMN);
    else
        go_to(edit_index + 1, edit_row, edit_column + COLUMN_STEP);
}

void move_left()
{
    if (edit_column == FIRST_COLUMN && edit_row == 0)
        go_to(CMOS_IMAGE_SIZE - 1, LAST_ROW, LAST_COLUMN);
    else if (edit_column == FIRST_COLUMN)
        go_to(edit_index - 1, edit_row - 1, LAST_COLUMN);
    else
        go_to(edit_index - 1, edit_row, edit_column - COLUMN_STEP);
}

void move_up()
{
    if (edit_row == 0)
        go_to(edit_index + LAST_ROW * ROW_STEP, LAST_ROW, edit_column);
    else
        go_to(edit_index - ROW_STEP, edit_row - 1, edit_column);
}

void move_down()
{
    if (edit_row == LAST_ROW)
        go_to(edit_index - LAST_ROW * ROW_STEP, 0, edit_column);
    else
        go_to(edit_index + ROW_STEP, edit_row + 1, edit_column);
}

// Types one digit into the current byte. Returns 1 when it was the high digit, which leaves
// the cursor on the low one; the low digit moves on to the next byte.
int type_digit(int digit)
{
    char text[3];
    byte_to_hex2(edit_copy.bytes[edit_index], text);
    put_window_char(digit);
    if (edit_first_digit) {
        text[0] = char(digit);
        set_window_cursor(edit_row, edit_column + 1);
        edit_first_digit = 0;
        edit_copy.bytes[edit_index] = uint8_t(hex_text_to_int(text));
        return 1;
    }
    text[1] = char(digit);
    edit_copy.bytes[edit_index] = uint8_t(hex_text_to_int(text));
    move_right();
    return 0;
}

void act_on_key(int key)
{
    if (is_hex_digit(key) && type_digit(key))
        return;
    if (key == KEY_RIGHT)
        move_right();
    else if (key == KEY_LEFT)
        move_left();
    else if (key == KEY_UP)
        move_up();
    else if (key == KEY_DOWN)
        move_down();
    else if (key == KEY_HOME)
        go_to(0, 0, FIRST_COLUMN);
    else if (key == KEY_END)
        go_to(CMOS_IMAGE_SIZE - 1, LAST_ROW, LAST_COLUMN);
    set_window_cursor(edit_row, edit_column);
    edit_first_digit = 1;
}

}  // namespace

int run_byte_editor(int row, int col)
{
    WindowRecord* help = open_shadowed_window(row, col, row + 13, col + 36);
    if (help == nullptr)
        return 0;
    for (int line = 0; line < int(sizeof HELP_LINES / sizeof HELP_LINES[0]); ++line) {
        if (HELP_LINES[line][0] == '\0')
            continue;
        int attr = line < HELP_BAR_ROWS ? colour_scheme.bar_attr : colour_scheme.emphasis_attr;
        print_at_attr(line, 1, attr, HELP_LINES[line]);
    }

    // The panel comes to the front and takes the cursor, the digits and the status title.
    select_window(dump_window);
    cursor_block();
    edit_copy = cmos_image;
    go_to(0, 0, FIRST_COLUMN);

    int key = KEY_NONE;
    for (;;) {
        act_on_key(key);
        print_title(4, colour_scheme.menu_select_attr, " Byte: %.2X hex -\x10 %-36s", edit_index,
                    CMOS_BYTE_DESCRIPTIONS[edit_index]);
        key = read_key();
        if (key < 128 && key >= 'a' && key <= 'f')
            key -= 'a' - 'A';

        if (key == KEY_ENTER) {
            copy_text(image_status, STATUS_CHANGED);
            cmos_image = edit_copy;
            write_image_to_cmos(&cmos_image);
            flash_status(OUTCOME_DONE);
            break;
        }
        if (key == KEY_ESC) {
            flash_status(OUTCOME_ABORTED);
            show_hex_dump();  // the typed digits give way to the unchanged image
            break;
        }
    }

    select_window(help);
    close_window(help);
    cursor_hidden();
    return 0;
}
