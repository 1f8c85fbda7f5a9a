// The Setup menu's "Edit CMOS": any of the 64 bytes changed in hexadecimal, right in the hex dump
// panel, on a private copy that Enter writes to the chip and Esc throws away.
#pragma once

#include "app/cmos_image.h"

// The copy all edits go into, taken from cmos_image when the editor starts.
extern CmosImage edit_copy;
// The byte under the cursor, its panel row (0-3) and the panel column of its high digit
// (5, 8, ... 50); they always agree with the dump's layout.
extern int edit_index;
extern int edit_row;
extern int edit_column;
// Set when the next digit typed replaces the high digit.
extern int edit_first_digit;

// The help window's top-left corner at (row, col). Returns 0 (the pull-down stays).
int run_byte_editor(int row, int col);
