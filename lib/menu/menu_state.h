#pragma once
// State shared by the menu bar, the pull-down driver and the choice list.
#include <cstdint>

#include "lib/machine/key_codes.h"

struct MenuRecord;

extern KeyCode last_key;       // the key that ended the last list, or that the bar read
extern int handler_result;     // the last handler's result; -1 when Left/Right closed a menu
extern int list_menu_mode;     // the next choice list runs as a pull-down
extern MenuRecord* list_menu;  // the pull-down whose window that list keeps
extern int list_reentry;       // the next list is shown again in its still-open window
extern int list_start;         // 0-based item that list highlights first

// Every variable of this layer back to its value at load.
void reset_menu_state();

// The signal of a key that a menu or list does not take.
void menu_error_tones();
