// The panel at the bottom of the screen that always shows the 64 bytes of the CmosImage.
#pragma once

#include "app/field_texts.h"

// Redraws frame, title, row labels and all 64 bytes into dump_window. Leaves dump_window the
// current window: a caller that goes on writing into its own window selects it again.
void show_hex_dump();
