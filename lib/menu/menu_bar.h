#pragma once
// Menu bar and pull-down menus: one MenuRecord per menu, the bar included.
#include <cstdint>

#include "lib/menu/choice_list.h"
#include "lib/menu/menu_state.h"

struct WindowRecord;

// A menu command: receives the screen row and column just below the chosen item and returns 0
// to keep its pull-down open, anything else to close the menus.
using MenuHandler = int (*)(int row, int col);

struct MenuRecord {
    int16_t left_col;        // pull-down window's left frame column, set by the parent
    int16_t top_row;         // pull-down window's top frame row; the bar's own row
    const char** items;      // item_count texts; an empty text is a separator line
    uint32_t disabled_mask;  // bit i: item i is shown but cannot be chosen
    uint16_t item_count;
    uint16_t normal_attr;
    uint16_t highlight_attr;
    uint16_t disabled_attr;
    uint16_t frame_attr;
    uint16_t shadow_attr;
    uint16_t window_flags;
    MenuRecord** sub_menus;  // item_count entries, may be empty; the bar needs all of them
    MenuHandler* handlers;   // item_count entries, may be empty; not used by the bar
    int8_t selected;         // 1-based item chosen or shown last (sign: bar-only mode)
    WindowRecord* window;    // the pull-down's window while its list is on screen
};

// Longest hotkey strings: the bar takes at most 20 items, a pull-down at most 32.
constexpr int MAX_BAR_ITEMS = 20;
constexpr int MAX_MENU_ITEMS = 32;

// A bar of more than MAX_BAR_ITEMS items is refused: the call returns at once, showing nothing.
void run_menu_bar(MenuRecord* bar);
void run_pull_down(MenuRecord* menu);

// Recolour the first character of `text` whose lower-case form is `hotkey`; the text stands at
// an absolute screen position (paint_hotkey) or at a position of the current window.
void paint_hotkey(int hotkey, const char* text, int attr, int row, int col);
void paint_hotkey_in_window(int hotkey, const char* text, int attr, int row, int col);
