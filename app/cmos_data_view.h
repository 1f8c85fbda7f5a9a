// The View menu's "CMOS data view": the essential settings of cmos_image in plain words, with a
// running clock of its own.
#pragma once

#include "app/field_texts.h"

// The window's top-left corner at (row, col); waits for a key. Returns 0 (the pull-down stays).
int show_cmos_data_view(int row, int col);
