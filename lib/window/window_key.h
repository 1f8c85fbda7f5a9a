#pragma once
// The library's key wait with the cursor where the current window's text goes.
#include "lib/machine/key_codes.h"

// get_key with the screen cursor moved to the window cursor for the wait and put back after.
KeyCode get_window_key();
