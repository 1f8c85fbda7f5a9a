// Where the AT's CMOS keeps what: every address and bit field the program reads or writes, in
// one place. Byte i of a CmosImage holds address i.
#pragma once

// The clock chip's own registers.
inline constexpr int CMOS_SECONDS = 0x00;
inline constexpr int CMOS_ALARM_SECONDS = 0x01;
inline constexpr int CMOS_MINUTES = 0x02;
inline constexpr int CMOS_ALARM_MINUTES = 0x03;
inline constexpr int CMOS_HOURS = 0x04;
inline constexpr int CMOS_ALARM_HOURS = 0x05;
inline constexpr int CMOS_DAY_OF_WEEK = 0x06;
inline constexpr int CMOS_DAY_OF_MONTH = 0x07;
inline constexpr int CMOS_MONTH = 0x08;
inline constexpr int CMOS_YEAR = 0x09;
inline constexpr int CMOS_STATUS_B = 0x0B;

// Register B's format bits, and the PM bit of a 12-hour hours byte.
inline constexpr int CMOS_MODE_BINARY = 0x04;
inline constexpr int CMOS_MODE_24_HOUR = 0x02;
inline constexpr int CMOS_HOURS_PM_BIT = 0x80;

// The BIOS's configuration bytes.
inline constexpr int CMOS_DIAGNOSTIC_STATUS = 0x0E;
inline constexpr int CMOS_DISKETTE_TYPES = 0x10;    // A: in the high nibble, B: in the low
inline constexpr int CMOS_FIXED_DISK_TYPES = 0x12;  // C: in the high nibble, D: in the low
inline constexpr int CMOS_EQUIPMENT = 0x14;
inline constexpr int CMOS_BASE_MEMORY = 0x15;  // a word, low byte first, in K
inline constexpr int CMOS_EXTENDED_MEMORY = 0x17;
inline constexpr int CMOS_EXTENDED_TYPE_C = 0x19;
inline constexpr int CMOS_EXTENDED_TYPE_D = 0x1A;
inline constexpr int CMOS_CHECKSUM_FIRST = 0x10;
inline constexpr int CMOS_CHECKSUM_LAST = 0x2D;
inline constexpr int CMOS_CHECKSUM_HIGH = 0x2E;
inline constexpr int CMOS_CHECKSUM_LOW = 0x2F;
inline constexpr int CMOS_USABLE_EXTENDED_MEMORY = 0x30;
inline constexpr int CMOS_CENTURY = 0x32;
inline constexpr int CMOS_INFO_FLAGS = 0x33;
// Reads and writes cover 00h-3Eh; 3Fh lives only in the image and in data files.
inline constexpr int CMOS_LAST_CHIP_ADDRESS = 0x3E;

// The equipment byte: bit 0 says that there are diskette drives at all, bits 6-7 how many less
// one; bits 4-5 are the primary display.
inline constexpr int CMOS_EQUIPMENT_DISKETTES = 0x01;
inline constexpr int CMOS_EQUIPMENT_COPROCESSOR = 0x02;
inline constexpr int CMOS_EQUIPMENT_VIDEO = 0x30;
inline constexpr int CMOS_EQUIPMENT_DRIVE_COUNT = 0xC0;
inline constexpr int CMOS_INFO_640K_BASE = 0x80;

// A fixed-disk type from 15 on lives in the extended type byte alone; its nibble says 15.
inline constexpr int CMOS_EXTENDED_TYPE_NIBBLE = 15;
