#include "lib/entry/line_editor.h"

#include "lib/entry/choice_fields.h"
#include "lib/entry/text_routines.h"
#include "lib/machine/display_state.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/screen_driver.h"
#include "lib/machine/sound.h"
#include "lib/window/text_output.h"

namespace {

constexpr int REFUSED_TONE_HZ = 1400;
constexpr int REFUSED_TONE_LENGTH = 3;

// A field whose row lies off the screen is edited blind: the screen writers would otherwise
// scroll the whole screen to reach it.
int row_on_screen(int row) { return row >= 0 && row < screen_rows; }

void clear_field(int row, int column, int max_length)
{
    if (!row_on_screen(row))
        return;
    for (int col = column; col < column + max_length && col < screen_cols; ++col)
        put_cell(row, col, screen_attr, ' ');
}

void show_text(int row, int column, const char* text)
{
    if (row_on_screen(row))
        print_screen(row, column, text);
}

int ends_edit(int key)
{
    return key == KEY_ENTER || key == KEY_ESC || key == KEY_UP || key == KEY_DOWN ||
           key == KEY_PGUP || key == KEY_PGDN;
}

// The character at `at` out of the text, the rest moved up over it.
void delete_char(char* text, int at, int* length, int row, int column)
{
    mem_move(text + at, text + at + 1, *length - at);
    --*length;
    // Hidden entry wipes the cell as well, so the field never shows a stale end.
    show_text(row, column + *length, " ");
}

// A typed character at the cursor, over the one there or, in insert mode, before it while the
// field has room; refused with a tone when `allowed` lacks it, dropped at the field's end.
void type_char(char* text, int ch, int max_length, int insert, const char* allowed, int* index,
               int* length)
{
    if (allowed != nullptr && find_char(allowed, ch) == nullptr) {
        sound_tone(REFUSED_TONE_HZ, REFUSED_TONE_LENGTH);
    } else if (*index >= max_length) {
        // full: the key is dropped
    } else if (insert) {
        if (*length < max_length) {
            mem_move(text + *index + 1, text + *index, *length - *index + 1);
            ++*length;
            text[(*index)++] = char(ch);
        }
    } else {
        if (*index == *length)
            ++*length;
        text[(*index)++] = char(ch);
    }
}

}  // namespace

char* edit_line(char* text, int max_length, int echo, int row, int column, int keep_text,
                const char* allowed)
{
    int insert = 0;
    int index = 0;
    int length = 0;
    if (keep_text)
        length = text_length(text);
    else
        text[0] = '\0';

    set_cursor(row, column);
    clear_field(row, column, max_length);
    if (echo)
        show_text(row, column, text);
    set_cursor(row, column + index);
    cursor_underline();

    do {
        last_edit_key = get_key();
        switch (last_edit_key) {
        case KEY_LEFT:
            if (index > 0)
                --index;
            break;
        case KEY_RIGHT:
            if (index < length)
                ++index;
            break;
        case KEY_HOME:
            index = 0;
            break;
        case KEY_END:
            index = length;
            break;
        case KEY_BACKSPACE:
            if (index > 0) {
                --index;
                delete_char(text, index, &length, row, column);
            }
            break;
        case KEY_DEL:
            if (index < length)
                delete_char(text, index, &length, row, column);
            break;
        case KEY_INS:
            insert = !insert;
            if (insert)
                cursor_block();
            else
                cursor_underline();
            break;
        case KEY_ESC:
            if (!keep_text)
                length = 0;
            break;
        case KEY_ENTER:
        case KEY_TAB:
        case KEY_UP:
        case KEY_DOWN:
        case KEY_PGUP:
        case KEY_PGDN:
            break;
        default:
            // An extended key the editor does not know enters its scan code as a character.
            type_char(text, last_edit_key & 0xFF, max_length, insert, allowed, &index, &length);
            break;
        }
        text[length] = '\0';
        if (echo)
            show_text(row, column, text);
        set_cursor(row, column + index);
    } while (!ends_edit(last_edit_key));

    flush_keys();
    cursor_underline();
    return text;
}
