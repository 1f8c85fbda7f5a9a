// ZELTIR's one menu tree: the bar on row 0 and its five pull-downs.
#pragma once
#include "app/app_state.h"
#include "lib/menu/menu_bar.h"

// The records, menu_bar, file_menu, view_menu, setup_menu, cmos_io_menu and info_menu, and
// clock_item_text: app_state.h.

// The Clock item's text, rewritten by the Clock command: it always names what choosing the
// item does next. Both texts are nine characters, so either covers the other on screen.
constexpr const char* CLOCK_ITEM_OFF = "Clock OFF";
constexpr const char* CLOCK_ITEM_ON = "Clock ON ";

// 1-based number of the Info item on the bar, preselected when the command line asks for help.
constexpr int INFO_BAR_ITEM = 5;

// Fills the six records; their attributes come from the colour scheme, so this runs after it
// has been chosen.
void init_menus();
