// The Setup menu's "Edit CMOS": any of the 64 bytes changed in hexadecimal, right in the hex dump
// panel, on a private copy that Enter writes to the chip and Esc throws away.
#pragma once

#include "app/app_state.h"
#include "app/cmos_image.h"

// The copy all edits go into (edit_copy) and the byte under the cursor (edit_index, edit_row,
// edit_column, edit_first_digit): app_state.h.

// The help window's top-left corner at (row, col). Returns 0 (the pull-down stays).
int run_byte_editor(int row, int col);
