// ZELTIR's one menu tree: the bar on row 0 and its five pull-downs.
#pragma once
#include "lib/menu/menu_bar.h"

extern MenuRecord menu_bar;
extern MenuRecord file_menu;
extern MenuRecord view_menu;
extern MenuRecord setup_menu;
extern MenuRecord cmos_io_menu;
extern MenuRecord info_menu;

// The Clock item's text, rewritten by the Clock command: it always names what choosing the
// item does next. Both texts are nine characters, so either covers the other on screen.
constexpr int CLOCK_ITEM_SIZE = 10;
constexpr const char* CLOCK_ITEM_OFF = "Clock OFF";
constexpr const char* CLOCK_ITEM_ON = "Clock ON ";
extern char clock_item_text[CLOCK_ITEM_SIZE];

// 1-based number of the Info item on the bar, preselected when the command line asks for help.
constexpr int INFO_BAR_ITEM = 5;

// Fills the six records; their attributes come from the colour scheme, so this runs after it
// has been chosen.
void init_menus();
