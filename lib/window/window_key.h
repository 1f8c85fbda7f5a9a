#pragma once
// The library's key wait with the cursor where the current window's text goes.
#include "lib/machine/key_codes.h"

// get_key with the screen cursor moved to the window cursor for the wait and put back after;
// part of the library's interface; ZELTIR itself does not call it.
KeyCode get_window_key();
