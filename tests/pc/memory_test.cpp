#include "pc/memory.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(MemoryTest, SegmentOffsetAddressesAndWrapAtOneMebibyte) {
    Memory memory;
    memory.poke16(0x0040, 0x006C, 0x1234);
    EXPECT_EQ(memory.peek8(0x0000, 0x046C), 0x34);
    EXPECT_EQ(memory.peek8(0x0046, 0x000D), 0x12);
    memory.poke8(0xFFFF, 0x0010, 0xAB);  // A20 off: the same as 0000:0000
    EXPECT_EQ(memory.peek8(0x0000, 0x0000), 0xAB);
    memory.poke16(0xF000, 0xFFFF, 0xBEEF);  // a word at the last byte wraps its high byte
    EXPECT_EQ(memory.read8(0xFFFFF), 0xEF);
    EXPECT_EQ(memory.read8(0x00000), 0xBE);
    EXPECT_EQ(memory.peek16(0xFFFF, 0x000F), 0xBEEF);
    EXPECT_EQ(memory.pointer(0xB800, 0x0002), memory.data() + 0xB8002);
    memory.clear();
    EXPECT_EQ(memory.peek16(0x0040, 0x006C), 0);
}

}  // namespace
}  // namespace pc
