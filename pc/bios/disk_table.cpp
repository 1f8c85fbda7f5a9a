#include "pc/bios/disk_table.h"

#include <algorithm>

#include "pc/memory.h"

namespace pc {

namespace {

constexpr uint16_t NONE = 0xFFFF;

// The published AT types 1-32: cylinders, heads, write precompensation, landing zone.
// Every one has 17 sectors per track; type 15 is reserved and stays all zero.
// clang-format off
constexpr DiskType AT_TYPES[32] = {
    {306, 4, 128, 305, 17},    //  1
    {615, 4, 300, 615, 17},    //  2
    {615, 6, 300, 615, 17},    //  3
    {940, 8, 512, 940, 17},    //  4
    {940, 6, 512, 940, 17},    //  5
    {615, 4, NONE, 615, 17},   //  6
    {462, 8, 256, 511, 17},    //  7
    {733, 5, NONE, 733, 17},   //  8
    {900, 15, NONE, 901, 17},  //  9
    {820, 3, NONE, 820, 17},   // 10
    {855, 5, NONE, 855, 17},   // 11
    {855, 7, NONE, 855, 17},   // 12
    {306, 8, 128, 319, 17},    // 13
    {733, 7, NONE, 733, 17},   // 14
    {0, 0, 0, 0, 0},           // 15: reserved
    {612, 4, 0, 663, 17},      // 16
    {977, 5, 300, 977, 17},    // 17
    {977, 7, NONE, 977, 17},   // 18
    {1024, 7, 512, 1023, 17},  // 19
    {733, 5, 300, 732, 17},    // 20
    {733, 7, 300, 732, 17},    // 21
    {733, 5, 300, 733, 17},    // 22
    {306, 4, 0, 336, 17},      // 23
    {612, 4, 305, 663, 17},    // 24
    {306, 4, NONE, 340, 17},   // 25
    {612, 4, NONE, 670, 17},   // 26
    {698, 7, 300, 732, 17},    // 27
    // 28: one printed table gives 967 cylinders; 977 is the figure most tables agree on.
    {977, 5, 488, 977, 17},    // 28
    {306, 4, 0, 340, 17},      // 29
    {611, 4, 306, 663, 17},    // 30
    {732, 7, 300, 732, 17},    // 31
    {1023, 5, NONE, 1023, 17}, // 32
};
// clang-format on

}  // namespace

DiskType disk_type(int type) {
    if (type < 1 || type > 32) return DiskType{};  // 33-47 differ between makers: left empty
    DiskType t = AT_TYPES[type - 1];
    t.control = t.heads > 8 ? 0x08 : 0x00;  // the controller needs to know of heads 8-15
    return t;
}

std::array<uint8_t, DISK_ENTRY_SIZE> disk_entry(const DiskType& disk) {
    std::array<uint8_t, DISK_ENTRY_SIZE> entry{};
    auto put16 = [&](int at, uint16_t v) {
        entry[at] = uint8_t(v);
        entry[at + 1] = uint8_t(v >> 8);
    };
    put16(0x00, disk.cylinders);
    entry[0x02] = disk.heads;
    // 03h (reduced write current) and 07h (ECC burst) are XT fields: zero on the AT.
    put16(0x05, disk.precompensation);
    entry[0x08] = disk.control;
    put16(0x0C, disk.landing_zone);
    entry[0x0E] = disk.sectors;
    return entry;
}

std::array<uint8_t, DISK_ENTRY_SIZE> disk_table_entry(int type) {
    const DiskType t = disk_type(type);
    if (t.cylinders == 0) return {};
    return disk_entry(t);
}

void write_disk_table(Memory& memory) {
    for (int type = 1; type <= DISK_TABLE_TYPES; ++type) {
        const auto entry = disk_table_entry(type);
        const uint32_t at = Memory::linear(DISK_TABLE_SEGMENT, disk_entry_offset(type));
        for (int i = 0; i < DISK_ENTRY_SIZE; ++i) memory.write8(at + i, entry[i]);
    }
}

DiskType translated_geometry(const DiskType& disk) {
    constexpr int ADDRESSABLE_CYLINDERS = 1024;
    constexpr int MOST_DOUBLED_HEADS = 128;
    constexpr int LARGEST_HEADS = 255;
    DiskType t = disk;
    int cylinders = disk.cylinders;
    int heads = disk.heads;
    while (cylinders > ADDRESSABLE_CYLINDERS && heads > 0 && heads * 2 <= MOST_DOUBLED_HEADS) {
        cylinders /= 2;
        heads *= 2;
    }
    if (cylinders > ADDRESSABLE_CYLINDERS && disk.sectors > 0) {
        const long sectors = long(disk.cylinders) * disk.heads * disk.sectors;
        heads = LARGEST_HEADS;
        cylinders = int(std::min<long>(sectors / (long(LARGEST_HEADS) * disk.sectors), ADDRESSABLE_CYLINDERS));
    }
    t.cylinders = uint16_t(cylinders);
    t.heads = uint8_t(heads);
    return t;
}

}  // namespace pc
