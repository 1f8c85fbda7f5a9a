#pragma once
// A vertical list of items in a framed pop-up window, with a highlight bar and hotkeys.
#include <cstdint>

// Returns the chosen item's 1-based number; 0 for Esc, or Enter with nothing selectable; -1
// when the window would not fit on the screen or there are more than 32 items (nothing is
// shown).
int run_choice_list(const char* const* items, int item_count, uint32_t disabled_mask, int top,
                    int left, int normal_attr, int highlight_attr, int disabled_attr,
                    int frame_attr, int shadow_attr, int window_flags);
