#pragma once
// The AT's CMOS as the machine knows it: the clock chip's ports and registers, the bytes the
// BIOS keeps in its RAM, their bits, and the checksum over the configuration bytes. The chip,
// POST, the BIOS services and the launcher of pc/ and host/, and the battery file's fresh image
// and the kernel's devices here in store/, all name an address through here. The program keeps
// its own view of the same bytes; it reaches them through the ports like any program and shares
// no header with the machine.
#include <array>
#include <cstdint>

namespace store::cmos {

// The ports: an index, then the data. Bit 7 of an index written to 70h masks the NMI; a
// 256-byte chip shows its upper half through 72h/73h.
inline constexpr uint16_t INDEX_PORT = 0x70, DATA_PORT = 0x71;
inline constexpr uint16_t UPPER_INDEX_PORT = 0x72, UPPER_DATA_PORT = 0x73;
inline constexpr uint8_t INDEX_NMI_MASK = 0x80, INDEX_ADDRESS = 0x7F;
inline constexpr uint8_t UPPER_BANK = 0x80;  // the first address behind 72h/73h

// The clock registers, counted by the chip.
inline constexpr uint8_t SECONDS = 0x00, MINUTES = 0x02, HOURS = 0x04;
inline constexpr uint8_t DAY_OF_WEEK = 0x06, DAY = 0x07, MONTH = 0x08, YEAR = 0x09;
// The alarm, plain RAM here: the chip's interrupts are not wired.
inline constexpr uint8_t SECONDS_ALARM = 0x01, MINUTES_ALARM = 0x03, HOURS_ALARM = 0x05;
inline constexpr uint8_t STATUS_A = 0x0A, STATUS_B = 0x0B, STATUS_C = 0x0C, STATUS_D = 0x0D;

// Register A: the update in progress, and the divider and rate of an AT (32.768 kHz time
// base, 1024 Hz).
inline constexpr uint8_t A_UIP = 0x80;
inline constexpr uint8_t A_AT_RATE = 0x26;
// Register B.
inline constexpr uint8_t B_SET = 0x80;
inline constexpr uint8_t B_PERIODIC_INTERRUPT = 0x40;
inline constexpr uint8_t B_ALARM_INTERRUPT = 0x20;
inline constexpr uint8_t B_BINARY = 0x04;
inline constexpr uint8_t B_24_HOUR = 0x02;
inline constexpr uint8_t B_DAYLIGHT_SAVING = 0x01;
// Register D: the battery is good (valid RAM and time).
inline constexpr uint8_t D_VALID = 0x80;
// A 12-hour hours byte: bit 7 says PM, the rest is the hour.
inline constexpr uint8_t HOURS_PM = 0x80, HOURS_VALUE = 0x7F;

// The clock registers the chip counts, in address order.
inline constexpr std::array<uint8_t, 7> CLOCK_REGISTERS = {SECONDS, MINUTES, HOURS, DAY_OF_WEEK,
                                                           DAY,     MONTH,   YEAR};

constexpr bool is_clock_register(unsigned address) {
    for (uint8_t a : CLOCK_REGISTERS)
        if (a == address) return true;
    return false;
}

// The status registers C and D read what the chip says, whatever was written.
constexpr bool is_read_only(unsigned address) {
    return address == STATUS_C || address == STATUS_D;
}

// The POST's diagnostic byte and the bits it sets there; bits 0-1 are not the POST's.
inline constexpr uint8_t DIAGNOSTIC_STATUS = 0x0E;
inline constexpr uint8_t DIAG_POWER_LOST = 0x80;
inline constexpr uint8_t DIAG_CHECKSUM_BAD = 0x40;
inline constexpr uint8_t DIAG_EQUIPMENT_INVALID = 0x20;
inline constexpr uint8_t DIAG_MEMORY_MISMATCH = 0x10;
inline constexpr uint8_t DIAG_DRIVE_C_FAILED = 0x08;
inline constexpr uint8_t DIAG_TIME_INVALID = 0x04;
inline constexpr uint8_t DIAG_NOT_POSTS = 0x03;

// The configuration bytes.
inline constexpr uint8_t DISKETTE_TYPES = 0x10;    // A: in the high nibble, B: in the low
inline constexpr uint8_t FIXED_DISK_TYPES = 0x12;  // C: in the high nibble, D: in the low
inline constexpr uint8_t EQUIPMENT = 0x14;
inline constexpr uint8_t BASE_MEMORY = 0x15;      // a word, low byte first, in KiB
inline constexpr uint8_t EXTENDED_MEMORY = 0x17;  // a word, in KiB
inline constexpr uint8_t EXTENDED_TYPE_C = 0x19;
inline constexpr uint8_t EXTENDED_TYPE_D = 0x1A;
// A fixed disk of the user-defined type keeps its geometry in nine bytes from here (C:, D:).
inline constexpr uint8_t USER_DISK_C = 0x1B;
inline constexpr uint8_t USER_DISK_D = 0x24;
inline constexpr uint8_t CHECKSUM_HIGH = 0x2E, CHECKSUM_LOW = 0x2F;
inline constexpr uint8_t USABLE_EXTENDED_MEMORY = 0x30;  // a word: what POST found
inline constexpr uint8_t CENTURY = 0x32;                 // BCD
inline constexpr uint8_t INFO_FLAGS = 0x33;

// The equipment byte: bit 0 says there are diskette drives at all, bits 6-7 how many less
// one, bits 4-5 the primary display (0 a card with its own BIOS, 1 CGA 40 columns, 2 CGA 80
// columns, 3 monochrome), bit 1 a coprocessor.
inline constexpr uint8_t EQUIPMENT_DISKETTES = 0x01;
inline constexpr uint8_t EQUIPMENT_COPROCESSOR = 0x02;
inline constexpr uint8_t EQUIPMENT_DRIVE_COUNT = 0xC0;
inline constexpr int EQUIPMENT_DISPLAY_SHIFT = 4;
inline constexpr uint8_t EQUIPMENT_DISPLAY = 0x30;
inline constexpr uint8_t EQUIPMENT_DISPLAY_CGA_80 = 0x20;
// The information flags: bit 7, 640 KiB of base memory installed.
inline constexpr uint8_t INFO_640K_BASE = 0x80;

// A nibble of 12h saying 15 points at the extended type byte of its drive.
inline constexpr int EXTENDED_TYPE_NIBBLE = 15;

// The geometry of a user-defined drive, as offsets into its nine bytes: cylinders, heads,
// write precompensation, control byte, landing zone, sectors per track (words low byte first).
inline constexpr int USER_DISK_CYLINDERS = 0, USER_DISK_HEADS = 2, USER_DISK_PRECOMPENSATION = 3;
inline constexpr int USER_DISK_CONTROL = 5, USER_DISK_LANDING_ZONE = 6, USER_DISK_SECTORS = 8;

// The checksum: the 16-bit sum of 10h-2Dh, stored high byte first at 2Eh-2Fh.
inline constexpr uint8_t CHECKSUM_FIRST = 0x10, CHECKSUM_LAST = 0x2D;

template <class ByteAt>
uint16_t checksum(ByteAt byte_at) {
    uint16_t sum = 0;
    for (unsigned a = CHECKSUM_FIRST; a <= CHECKSUM_LAST; ++a) sum = uint16_t(sum + byte_at(uint8_t(a)));
    return sum;
}

template <class ByteAt>
uint16_t stored_checksum(ByteAt byte_at) {
    return uint16_t(byte_at(CHECKSUM_HIGH) << 8 | byte_at(CHECKSUM_LOW));
}

}  // namespace store::cmos
