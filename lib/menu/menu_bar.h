#pragma once
// Menu bar and pull-down menus: one MenuRecord per menu, the bar included.
#include <cstdint>

#include "lib/menu/choice_list.h"
#include "lib/menu/menu_record.h"
#include "lib/menu/menu_state.h"

// A bar of more than MAX_BAR_ITEMS items is refused: the call returns at once, showing nothing.
void run_menu_bar(MenuRecord* bar);
void run_pull_down(MenuRecord* menu);
