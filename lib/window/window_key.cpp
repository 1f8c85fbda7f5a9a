#include "lib/window/window_key.h"

#include "lib/machine/keyboard.h"
#include "lib/machine/screen_driver.h"
#include "lib/window/window.h"

// It lives with the windows because it reads their cursor; the keyboard layer below knows
// nothing of windows.
KeyCode get_window_key()
{
    uint8_t row = screen_row;
    uint8_t col = screen_col;
    screen_row = uint8_t(win_cursor_row);
    screen_col = uint8_t(win_cursor_col);
    KeyCode key = get_key();
    screen_row = row;
    screen_col = col;
    return key;
}
