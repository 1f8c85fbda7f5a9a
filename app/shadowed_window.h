// The window most of ZELTIR's boxes are: framed, with a shadow in the shadow colour, text and
// frame in the scheme's window colour.
#pragma once
#include "lib/window/window.h"

// Opens it over the given corners (inclusive, frame included); nullptr when there is no room.
WindowRecord* open_shadowed_window(int top, int left, int bottom, int right);
