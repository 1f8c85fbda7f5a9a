#include "pc/bios/disk_table.h"

#include <gtest/gtest.h>

#include <array>

#include "pc/memory.h"

namespace pc {
namespace {

using Entry = std::array<uint8_t, 16>;

TEST(DiskTable, EntriesInRomHoldThePublishedTypes) {
    Memory memory;
    write_disk_table(memory);
    auto entry = [&](int type) {
        Entry e{};
        for (int i = 0; i < 16; ++i)
            e[size_t(i)] = memory.peek8(0xF000, uint16_t(0xE401 + (type - 1) * 16 + i));
        return e;
    };
    struct Case {
        int type;
        Entry bytes;
    };
    // clang-format off
    const Case cases[] = {
        // cylinders, heads, (XT field), precompensation, (XT), control, (XT), landing zone, sectors
        {1, {0x32, 0x01, 0x04, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x31, 0x01, 17, 0}},
        {9, {0x84, 0x03, 0x0F, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x08, 0x00, 0x00, 0x00, 0x85, 0x03, 17, 0}},
        {15, {}},
        {17, {0xD1, 0x03, 0x05, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD1, 0x03, 17, 0}},
        {32, {0xFF, 0x03, 0x05, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x03, 17, 0}},
        {33, {}},
        {47, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(entry(c.type), c.bytes);
    }
    // Type 47's entry is the table's last: the byte after it is not the table's.
    EXPECT_EQ(disk_entry_offset(48), 0xE401 + 47 * 16);
}

}  // namespace
}  // namespace pc
