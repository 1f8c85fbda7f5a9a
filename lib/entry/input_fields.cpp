#include "lib/entry/input_fields.h"

#include "lib/entry/entry_state.h"
#include "lib/entry/line_editor.h"
#include "lib/entry/number_routines.h"
#include "lib/machine/display_state.h"
#include "lib/window/window.h"

namespace {

// The fields that edit a buffer of their own keep the edit inside it, whatever the caller asks.
int fit(int max_length, int buffer_size)
{
    return max_length < buffer_size ? max_length : buffer_size - 1;
}

char* on_screen(char* text, int max_length, int echo, int keep_text, const char* allowed)
{
    return edit_line(text, max_length, echo, screen_row, screen_col, keep_text, allowed);
}

// The field takes the window's text attribute; the screen's own comes back afterwards.
char* in_window(char* text, int max_length, int echo, int keep_text, const char* allowed)
{
    const uint8_t saved_attr = screen_attr;
    screen_attr = uint8_t(win_attr);
    edit_line(text, max_length, echo, win_cursor_row, win_cursor_col, keep_text, allowed);
    screen_attr = saved_attr;
    return text;
}

}  // namespace

char* input_text(char* text, int max_length) { return on_screen(text, max_length, 1, 0, nullptr); }

char* input_hidden_text(char* text, int max_length)
{
    return on_screen(text, max_length, 0, 0, nullptr);
}

char* window_input_text(char* text, int max_length)
{
    return in_window(text, max_length, 1, 0, nullptr);
}

char* window_input_hidden_text(char* text, int max_length)
{
    return in_window(text, max_length, 0, 0, nullptr);
}

int input_number(int max_length)
{
    on_screen(entry_state.number_entry, fit(max_length, NUMBER_ENTRY_SIZE), 1, 0,
              DECIMAL_CHARACTERS);
    return text_to_int(entry_state.number_entry);
}

int window_input_number(int max_length)
{
    in_window(entry_state.number_entry, fit(max_length, NUMBER_ENTRY_SIZE), 1, 0,
              DECIMAL_CHARACTERS);
    return text_to_int(entry_state.number_entry);
}

int window_input_hex(int max_length)
{
    in_window(entry_state.number_entry, fit(max_length, NUMBER_ENTRY_SIZE), 1, 0, HEX_CHARACTERS);
    return hex_text_to_int(entry_state.number_entry);
}

int edit_text(char* text, int max_length)
{
    on_screen(text, max_length, 1, 1, nullptr);
    return last_edit_key;
}

int window_edit_text(char* text, int max_length)
{
    in_window(text, max_length, 1, 1, nullptr);
    return last_edit_key;
}

// Esc keeps the edited text, so the variable takes whatever the field holds at the end.
int edit_number(int* value, int max_length)
{
    char* text = int_to_text(*value);
    on_screen(text, fit(max_length, NUMBER_TEXT_SIZE), 1, 1, DECIMAL_CHARACTERS);
    *value = text_to_int(text);
    return last_edit_key;
}

int window_edit_number(int* value, int max_length)
{
    char* text = int_to_text(*value);
    in_window(text, fit(max_length, NUMBER_TEXT_SIZE), 1, 1, DECIMAL_CHARACTERS);
    *value = text_to_int(text);
    return last_edit_key;
}

int window_edit_hex(uint16_t* value, int max_length)
{
    word_to_hex4(*value, entry_state.hex_entry);
    in_window(entry_state.hex_entry, fit(max_length, HEX_ENTRY_SIZE), 1, 1, HEX_CHARACTERS);
    *value = uint16_t(hex_text_to_int(entry_state.hex_entry));
    return last_edit_key;
}
