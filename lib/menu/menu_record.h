#pragma once
// The record of one menu, the bar included, and the commands its items run.
#include <cstdint>

struct WindowRecord;

// A menu command: receives the screen row and column just below the chosen item and returns 0
// to keep its pull-down open, anything else to close the menus.
using MenuHandler = int (*)(int row, int col);

struct MenuRecord {
    int16_t left_col;          // pull-down window's left frame column, set by the parent
    int16_t top_row;           // pull-down window's top frame row; the bar's own row
    const char* const* items;  // item_count texts; an empty text is a separator line
    uint32_t disabled_mask;    // bit i: item i is shown but cannot be chosen
    uint16_t item_count;
    uint16_t normal_attr;
    uint16_t highlight_attr;
    uint16_t disabled_attr;
    uint16_t frame_attr;
    uint16_t shadow_attr;
    uint16_t window_flags;
    MenuRecord* const* sub_menus;  // item_count entries, may be empty; the bar needs all of them
    const MenuHandler* handlers;   // item_count entries, may be empty; not used by the bar
    int8_t selected;               // 1-based item chosen or shown last (sign: bar-only mode)
    WindowRecord* window;          // the pull-down's window while its list is on screen

    bool operator==(const MenuRecord&) const = default;
};

// Longest hotkey strings: the bar takes at most 20 items, a pull-down at most 32.
constexpr int MAX_BAR_ITEMS = 20;
constexpr int MAX_MENU_ITEMS = 32;
