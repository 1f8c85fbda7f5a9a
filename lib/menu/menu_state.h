#pragma once
// State shared by the menu bar, the pull-down driver and the choice list: everything the menus
// keep from call to call, in one record with the values it has at load written beside each
// field. A restart in the same process puts it back as a whole (reset_menu_state), so a field
// added here can never keep a value from the run before.
#include <cstdint>

#include "lib/machine/key_codes.h"

struct MenuRecord;

struct MenuState {
    KeyCode last_key = 0;             // the key that ended the last list, or that the bar read
    int handler_result = 0;           // the last handler's result; -1 when Left/Right closed a menu
    int list_menu_mode = 0;           // the next choice list runs as a pull-down
    MenuRecord* list_menu = nullptr;  // the pull-down whose window that list keeps
    int list_reentry = 0;             // the next list is shown again in its still-open window
    int list_start = 0;               // 0-based item that list highlights first

    bool operator==(const MenuState&) const = default;
};

extern MenuState menu_state;

inline constexpr KeyCode& last_key = menu_state.last_key;
inline constexpr int& handler_result = menu_state.handler_result;
inline constexpr int& list_menu_mode = menu_state.list_menu_mode;
inline constexpr MenuRecord*& list_menu = menu_state.list_menu;
inline constexpr int& list_reentry = menu_state.list_reentry;
inline constexpr int& list_start = menu_state.list_start;

// The whole record back to its values at load.
void reset_menu_state();

// The signal of a key that a menu or list does not take.
void menu_error_tones();
