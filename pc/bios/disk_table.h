#pragma once
// The AT fixed-disk parameter table in ROM (F000:E401): one 16-byte entry per drive type,
// type 1 first. INT 41h and INT 46h point at the entries of drive 0's and drive 1's types.
#include <array>
#include <cstdint>

namespace pc {

class Memory;

struct DiskType {
    uint16_t cylinders = 0;
    uint8_t heads = 0;
    uint16_t precompensation = 0;  // FFFFh = none
    uint16_t landing_zone = 0;
    uint8_t sectors = 0;
    uint8_t control = 0;  // the entry's byte 08h: bit 3 more than 8 heads
};

inline constexpr uint16_t DISK_TABLE_SEGMENT = 0xF000;
inline constexpr uint16_t DISK_TABLE_OFFSET = 0xE401;
inline constexpr int DISK_TABLE_TYPES = 47;  // 1-47: 1-32 the classic AT types, 15 reserved
inline constexpr int DISK_ENTRY_SIZE = 16;
// The user-defined type: its geometry is in CMOS, and POST builds its entry in RAM. Its place in
// the ROM table stays all zero.
inline constexpr int USER_DISK_TYPE = 47;

// The geometry of type 1..47 (all zero for type 15 and for 33-47, and for any other number).
DiskType disk_type(int type);

// The 16-byte entry of a geometry, in the AT's layout.
std::array<uint8_t, DISK_ENTRY_SIZE> disk_entry(const DiskType& disk);
// The 16-byte entry of a type, as it lies in ROM (all zero for a type without geometry).
std::array<uint8_t, DISK_ENTRY_SIZE> disk_table_entry(int type);

// Offset within F000h of the entry of `type` (1-255; past 47 it lies beyond the table, as the
// arithmetic of a BIOS that points its vectors by type would have it).
inline uint16_t disk_entry_offset(int type) {
    return uint16_t(DISK_TABLE_OFFSET + (type - 1) * DISK_ENTRY_SIZE);
}

// The geometry INT 13h addresses a disk by, as Bochs's BIOS and SeaBIOS translate it: up to
// 1024 cylinders the disk's own; above, the heads doubled (up to 128) and the cylinders halved
// until they fit, and a disk still too large gets 255 heads and the cylinders its sectors fill
// (at most 1024). DOS takes its device parameters from the same answer.
DiskType translated_geometry(const DiskType& disk);

// Write the whole table into ROM.
void write_disk_table(Memory& memory);

}  // namespace pc
