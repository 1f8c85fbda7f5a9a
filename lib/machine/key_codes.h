// Key codes: one key press as a 16-bit value, the character code (1-255) when the BIOS reports
// a character, otherwise 256 plus the key's scan code. 0 never stands for a key: operations
// that may find none return 0.
#pragma once
#include <cstdint>

using KeyCode = uint16_t;

inline constexpr KeyCode KEY_NONE = 0;
inline constexpr KeyCode KEY_BACKSPACE = 8;
inline constexpr KeyCode KEY_TAB = 9;
inline constexpr KeyCode KEY_ENTER = 13;
inline constexpr KeyCode KEY_ESC = 27;
inline constexpr KeyCode KEY_SHIFT_TAB = 256 + 0x0F;
inline constexpr KeyCode KEY_F1 = 256 + 0x3B;
inline constexpr KeyCode KEY_HOME = 256 + 0x47;
inline constexpr KeyCode KEY_UP = 256 + 0x48;
inline constexpr KeyCode KEY_PGUP = 256 + 0x49;
inline constexpr KeyCode KEY_LEFT = 256 + 0x4B;
inline constexpr KeyCode KEY_RIGHT = 256 + 0x4D;
inline constexpr KeyCode KEY_END = 256 + 0x4F;
inline constexpr KeyCode KEY_DOWN = 256 + 0x50;
inline constexpr KeyCode KEY_PGDN = 256 + 0x51;
inline constexpr KeyCode KEY_INS = 256 + 0x52;
inline constexpr KeyCode KEY_DEL = 256 + 0x53;
