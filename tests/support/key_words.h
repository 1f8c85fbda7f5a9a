#pragma once
// BIOS key words (scan code << 8 | character) of the keys the unit tests type.
#include <cstdint>

inline constexpr uint16_t K_ENTER = 0x1C0D, K_ESC = 0x011B, K_TAB = 0x0F09, K_SHIFT_TAB = 0x0F00,
                          K_BACKSPACE = 0x0E08, K_HOME = 0x4700, K_END = 0x4F00, K_LEFT = 0x4B00,
                          K_RIGHT = 0x4D00, K_UP = 0x4800, K_DOWN = 0x5000, K_PGUP = 0x4900, K_PGDN = 0x5100,
                          K_INS = 0x5200, K_DEL = 0x5300, K_F1 = 0x3B00, K_CTRL_A = 0x1E01;
