#pragma once
#include <cstdint>

namespace pc {

// Offsets in the BIOS data area, segment 0040h.
namespace bda {
inline constexpr uint16_t SEGMENT = 0x0040;
inline constexpr uint16_t PRINTER_BASE = 0x08;    // 3 words: parallel port addresses
inline constexpr uint16_t EQUIPMENT = 0x10;       // word
inline constexpr uint16_t MEMORY_SIZE = 0x13;     // word, KiB
inline constexpr uint16_t KEYBOARD_FLAGS = 0x17;  // byte, and 18h the second flag byte
inline constexpr uint16_t KEYBOARD_FLAGS_2 = 0x18;
inline constexpr uint16_t KEYBOARD_HEAD = 0x1A;     // word: offset in 0040h of the next key
inline constexpr uint16_t KEYBOARD_TAIL = 0x1C;     // word: offset of the next free slot
inline constexpr uint16_t KEYBOARD_BUFFER = 0x1E;   // 16 words at 1Eh-3Dh by default
inline constexpr uint16_t MOTOR_COUNT = 0x40;       // byte: diskette motor time-out in ticks
inline constexpr uint16_t VIDEO_MODE = 0x49;        // byte
inline constexpr uint16_t COLUMNS = 0x4A;           // word
inline constexpr uint16_t PAGE_SIZE = 0x4C;         // word, bytes
inline constexpr uint16_t PAGE_OFFSET = 0x4E;       // word, start of the active page
inline constexpr uint16_t CURSOR_POSITIONS = 0x50;  // 8 words: column low, row high
inline constexpr uint16_t CURSOR_SHAPE = 0x60;      // word: end line low, start line high
inline constexpr uint16_t ACTIVE_PAGE = 0x62;       // byte
inline constexpr uint16_t CRTC_BASE = 0x63;         // word: 3B4h or 3D4h
inline constexpr uint16_t MODE_CONTROL = 0x65;      // byte: last value written to 3x8h
inline constexpr uint16_t PALETTE = 0x66;           // byte: last value written to 3D9h
inline constexpr uint16_t TICKS = 0x6C;             // dword, low word first
inline constexpr uint16_t MIDNIGHT = 0x70;          // byte
inline constexpr uint16_t RESET_FLAG = 0x72;        // word (1234h = warm boot)
inline constexpr uint16_t DISK_STATUS = 0x74;       // byte: last fixed-disk status
inline constexpr uint16_t FIXED_DISKS = 0x75;       // byte
inline constexpr uint16_t PRINTER_TIMEOUT = 0x78;   // 3 bytes
inline constexpr uint16_t KEYBOARD_START = 0x80;    // word
inline constexpr uint16_t KEYBOARD_END = 0x82;      // word
inline constexpr uint16_t ROWS_MINUS_ONE = 0x84;    // byte (EGA, VGA, MCGA)
inline constexpr uint16_t CHAR_HEIGHT = 0x85;       // word
inline constexpr uint16_t EGA_INFO = 0x87;          // byte: bit 7 don't clear, 5-6 memory
inline constexpr uint16_t EGA_SWITCHES = 0x88;      // byte: feature bits high, switches low
inline constexpr uint16_t VGA_FLAGS = 0x89;         // byte: scan lines (bits 7, 4) ...
inline constexpr uint16_t DISKETTE_STATUS = 0x41;   // byte: last diskette status
}  // namespace bda

}  // namespace pc
