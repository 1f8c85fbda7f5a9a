// The CMOS I/O commands: moving the image to and from the chip, the reboot and the clock
// switch. Their handlers are declared with the rest of the command table.
#pragma once
#include "app/commands.h"

// BIOS reset flag at 0040:0072; 0 asks POST for a cold start with its memory test.
constexpr int BIOS_DATA_SEGMENT = 0x0040;
constexpr int RESET_FLAG_OFFSET = 0x0072;
constexpr int RESET_SEGMENT = 0xF000;
constexpr int RESET_OFFSET = 0xFFF0;
