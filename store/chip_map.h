#pragma once
// The chip's bytes as images, dumps and devices hold them: the addresses this library fills in
// itself (the clock and status registers a dump lacks, a fresh image's configuration) and the
// checksum over the configuration bytes. The machine keeps its own map of the chip; an image
// is a file, and shares no header with the machine that runs on it.
#include <cstdint>

namespace store::cmos {

// The clock and its alarm, counted by the chip.
inline constexpr uint8_t SECONDS = 0x00, SECONDS_ALARM = 0x01, MINUTES = 0x02, MINUTES_ALARM = 0x03;
inline constexpr uint8_t HOURS = 0x04, HOURS_ALARM = 0x05;
inline constexpr uint8_t DAY_OF_WEEK = 0x06, DAY = 0x07, MONTH = 0x08, YEAR = 0x09;
inline constexpr uint8_t STATUS_A = 0x0A, STATUS_B = 0x0B, STATUS_C = 0x0C, STATUS_D = 0x0D;
// A fresh chip's registers, as a PC's BIOS leaves them: the AT's divider and rate, BCD and 24
// hours, the battery good.
inline constexpr uint8_t A_AT_RATE = 0x26, B_24_HOUR = 0x02, D_VALID = 0x80;

// The first byte that is no register of the clock: the POST's diagnostic byte, where the
// dumps of the kernel's devices begin.
inline constexpr uint8_t DIAGNOSTIC_STATUS = 0x0E;

// The configuration bytes.
inline constexpr uint8_t DISKETTE_TYPES = 0x10;    // A: in the high nibble, B: in the low
inline constexpr uint8_t FIXED_DISK_TYPES = 0x12;  // C: in the high nibble, D: in the low
inline constexpr uint8_t EQUIPMENT = 0x14;
inline constexpr uint8_t BASE_MEMORY = 0x15;      // a word, low byte first, in KiB
inline constexpr uint8_t EXTENDED_MEMORY = 0x17;  // a word, in KiB
inline constexpr uint8_t EXTENDED_TYPE_C = 0x19, EXTENDED_TYPE_D = 0x1A;
inline constexpr uint8_t CHECKSUM_HIGH = 0x2E, CHECKSUM_LOW = 0x2F;
inline constexpr uint8_t USABLE_EXTENDED_MEMORY = 0x30;  // a word: what POST found
inline constexpr uint8_t CENTURY = 0x32;                 // BCD
inline constexpr uint8_t INFO_FLAGS = 0x33;
// The information flags: bit 7, 640 KiB of base memory installed.
inline constexpr uint8_t INFO_640K_BASE = 0x80;
// A nibble of 12h saying 15 points at the extended type byte of its drive.
inline constexpr int EXTENDED_TYPE_NIBBLE = 15;

// The checksum: the 16-bit sum of 10h-2Dh, stored high byte first at 2Eh-2Fh.
inline constexpr uint8_t CHECKSUM_FIRST = 0x10, CHECKSUM_LAST = 0x2D;

}  // namespace store::cmos
