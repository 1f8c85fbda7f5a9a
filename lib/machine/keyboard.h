// Keyboard input through the BIOS keyboard service (INT 16h), handed on as KeyCodes, and the
// keyboard's typematic setting through the keyboard controller.
#pragma once
#include "lib/machine/key_codes.h"

KeyCode read_key();  // waits for a key and removes it
KeyCode poll_key();  // removes and returns a waiting key, or 0 at once
KeyCode peek_key();  // the waiting key, left in the buffer, or 0
int wait_any_key();  // waits for a key, removes it; the BIOS key word (scan << 8 | character)
void flush_keys();   // empties the BIOS keyboard buffer

// The library's standard key wait: shows where input goes (the hardware cursor at
// screen_row/screen_col in text modes, a blinking software cursor in graphics modes) and reads
// a key.
KeyCode get_key();

// The key pressed, or 0 when `seconds` seconds passed without one; 0 seconds waits for ever,
// a negative count returns 0 after one poll. Midnight is allowed for.
KeyCode wait_key_or_timeout(int seconds);

// Sets the keyboard's typematic delay (0-3: 250 ms to 1 s) and rate (0-31, 31 fastest).
// 0, or -1 when the keyboard does not acknowledge the command.
int set_typematic(int delay, int rate);
