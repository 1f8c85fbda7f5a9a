// The BIOS's predefined fixed-disk types, three a page, for the tables of drive C: (INT 41h)
// and drive D: (INT 46h) side by side.
#pragma once

#include "app/app_state.h"

// FarPointer, and the start of each table (the entry of type 1) as the view found it when it
// opened, disk_table_c and disk_table_d: app_state.h.

constexpr int DISK_TYPE_FIRST_PAGE = 1;
constexpr int DISK_TYPE_LAST_PAGE = 253;  // types 253, 254 and 255

// Draws the values of types first, first + 1 and first + 2 into the view's window.
void show_disk_type_page(int first);
// Reads the entry at entry_offset in table and prints its cylinders, heads, sectors, write
// precompensation and size in one column from row + 1 down.
void show_disk_type_entry(int entry_offset, FarPointer table, int row, int col);
