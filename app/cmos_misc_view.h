// The View menu's "CMOS misc. data": the diagnostic byte, the alarm time and the flags of status
// register B, as cmos_image holds them.
#pragma once

#include "app/field_texts.h"

// The window's top-left corner at (row, col); waits for a key. Returns 0 (the pull-down stays).
int show_cmos_misc_view(int row, int col);
