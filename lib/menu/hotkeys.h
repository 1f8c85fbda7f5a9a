#pragma once
// Hotkeys of menus and lists: one character per item, derived from the item texts.
#include <cstdint>

// Placeholder of an item without a hotkey (a separator, a disabled list item); never matches.
constexpr char HOTKEY_NONE = 0x01;

// The bar's rule: each item takes the first character of its text, in lower case, that no
// earlier item has taken; an empty text holds the placeholder. If an item finds nothing left,
// the bar has no hotkeys: every position of `keys` is cleared and 0 is returned.
int derive_bar_hotkeys(const char* const* items, int count, char* keys);

// The list's rule: as the bar's, but a disabled or empty item holds the placeholder, and an
// empty item is added to `mask` (a separator is never selectable). An item that finds nothing
// left ends the string there.
void derive_list_hotkeys(const char* const* items, int count, uint32_t* mask, char* keys);

// The 0-based item whose hotkey is exactly `key` (no case folding), or -1. The search stops at
// the end of the string; placeholders never match.
int find_hotkey(const char* keys, int key);

// Recolour the first character of `text` whose lower-case form is `hotkey`; the text stands at
// an absolute screen position (paint_hotkey) or at a position of the current window.
void paint_hotkey(int hotkey, const char* text, int attr, int row, int col);
void paint_hotkey_in_window(int hotkey, const char* text, int attr, int row, int col);
