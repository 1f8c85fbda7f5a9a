// Start-up of ZELTIR: the screen, the welcome, the on-screen clock, the keyboard rate; and the
// program-wide state that lives from start-up to exit.
#pragma once
#include <cstdint>

#include "app/app_state.h"

// The welcome window, kept for the whole run as the hex dump panel (dump_window), the cursor's
// start and end scan lines as the BIOS reported them at start-up (saved_cursor_start,
// saved_cursor_end), and whether the on-screen clock's timer hook is installed
// (clock_running): app_state.h.

// The welcome window's outer rectangle, which the hex dump panel keeps for the whole run.
constexpr int DUMP_WINDOW_TOP = 19;
constexpr int DUMP_WINDOW_LEFT = 12;
constexpr int DUMP_WINDOW_BOTTOM = 24;
constexpr int DUMP_WINDOW_RIGHT = 68;

// Where the on-screen clock stands whenever the user's clock is on.
constexpr int CLOCK_ROW = 1;
constexpr int CLOCK_COL = 70;

// Exit code when start-up cannot go on (the hex dump window is off the screen or has no memory).
constexpr int STARTUP_FAILURE_EXIT_CODE = 1;

void start_up();
