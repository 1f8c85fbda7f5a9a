#include "pc/memory.h"

#include <gtest/gtest.h>

#include <vector>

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

// Blocks step their offset within the segment, as a string move's 16-bit index register
// does, and wrap at 1 MiB; a move goes forward.
TEST(MemoryTest, BlocksWrapWithinTheirSegmentAndAtOneMebibyte) {
    Memory memory;
    const uint8_t pattern[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    memory.write_block(0x3000, 0xFFFE, pattern, 4);
    EXPECT_EQ(memory.peek8(0x3000, 0xFFFF), 0xB2);
    EXPECT_EQ(memory.peek8(0x3000, 0x0000), 0xC3);
    EXPECT_EQ(memory.read8(0x40000), 0x00) << "nothing beyond the segment";
    uint8_t back[4] = {};
    memory.read_block(0x3000, 0xFFFE, back, 4);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>(pattern, pattern + 4));

    memory.write_block(0xFFFF, 0x000E, pattern, 4);  // FFFFEh, FFFFFh, then 00000h, 00001h
    EXPECT_EQ(memory.read8(0xFFFFF), 0xB2);
    EXPECT_EQ(memory.read8(0x00000), 0xC3);
    EXPECT_EQ(memory.read8(0x00001), 0xD4);

    memory.write_block(0x5000, 0, pattern, 4);
    memory.move_block(0x5000, 0, 0x5000, 1, 4);  // onto itself, one byte up: the first repeats
    for (uint16_t i = 0; i <= 4; ++i) EXPECT_EQ(memory.peek8(0x5000, i), 0xA1) << i;
    memory.move_block(0x3000, 0xFFFE, 0x6000, 0xFFFF, 4);
    EXPECT_EQ(memory.peek8(0x6000, 0xFFFF), 0xA1);
    EXPECT_EQ(memory.peek8(0x6000, 0x0002), 0xD4);
}

// A power-on clear has nothing to do on memory that came zeroed and was never written, but
// must clear whatever was written or handed out through a pointer.
TEST(MemoryTest, ClearZeroesEveryWayOfWriting) {
    struct Case {
        const char* what;
        void (*act)(Memory&);
    };
    const Case cases[] = {
        {"a byte written", [](Memory& m) { m.write8(0x80000, 0x41); }},
        {"a word poked", [](Memory& m) { m.poke16(0x8000, 0x0002, 0x4142); }},
        {"a byte through a pointer", [](Memory& m) { m.pointer(0x8000, 0x0004)[0] = 0x41; }},
        {"a byte through the whole block", [](Memory& m) { m.data()[0x80006] = 0x41; }},
        {"a block",
         [](Memory& m) {
             const uint8_t b[2] = {1, 2};
             m.write_block(0x8000, 0x0006, b, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Memory memory;
        memory.clear();  // fresh: nothing to clear
        c.act(memory);
        memory.clear();
        for (uint32_t a = 0x80000; a < 0x80008; ++a) EXPECT_EQ(memory.read8(a), 0) << a;
        memory.clear();  // and again, with nothing written since
        EXPECT_EQ(memory.read8(0x80000), 0);
    }
}

// The display copies the screen only after this count moves, so a missed write is a screen
// that never updates, and a counted non-change is an idle wake that copies for nothing.
TEST(MemoryTest, CountsOnlyTheWritesThatCanChangeVideoMemory) {
    struct Case {
        const char* what;
        void (*act)(Memory&);
        uint64_t counted;
    };
    // clang-format off
    const Case cases[] = {
        {"a byte that changes in text memory", [](Memory& m) { m.poke8(0xB800, 0x0010, 0x41); }, 1},
        {"a word at the last byte of video memory", [](Memory& m) { m.write16(0xBFFFF, 0x4141); }, 1},
        {"the value already there", [](Memory& m) { m.poke16(0xB800, 0x0010, 0x0000); }, 0},
        {"a byte below video memory", [](Memory& m) { m.write8(0x9FFFF, 0x41); }, 0},
        {"a byte of the ROM above it", [](Memory& m) { m.write8(0xC0000, 0x41); }, 0},
        {"a pointer into text memory, settled", [](Memory& m) { m.pointer(0xB800, 0x00A0); m.settle_pointers(); }, 2},
        {"a pointer whose segment reaches video memory", [](Memory& m) { m.pointer(0x9001, 0x0000); }, 1},
        {"a pointer to the transfer buffer, settled", [](Memory& m) { m.pointer(0x2000, 0x0000); m.settle_pointers(); }, 0},
        {"a second settle after one pointer", [](Memory& m) { m.pointer(0xB000, 0); m.settle_pointers(); m.settle_pointers(); }, 2},
        {"a block that changes text memory", [](Memory& m) { const uint8_t b[4] = {1, 2, 3, 4}; m.write_block(0xB800, 0, b, 4); }, 1},
        {"a block of the bytes already there", [](Memory& m) { const uint8_t b[4] = {}; m.write_block(0xB800, 0, b, 4); }, 0},
        {"a block that ends below video memory", [](Memory& m) { const uint8_t b[4] = {1, 2, 3, 4}; m.write_block(0x9FFF, 0xC, b, 4); }, 0},
        {"a block whose last byte is in video memory", [](Memory& m) { const uint8_t b[4] = {1, 2, 3, 4}; m.write_block(0x9FFF, 0xD, b, 4); }, 1},
        {"a cell whose attribute changes", [](Memory& m) { const uint8_t b[2] = {0x00, 0x07}; m.write_block(0xB800, 2, b, 2); }, 1},
        {"a cell already there", [](Memory& m) { const uint8_t b[2] = {}; m.write_block(0xB800, 2, b, 2); }, 0},
        {"a cell at the end of its segment, wrapping to offset 0", [](Memory& m) { const uint8_t b[2] = {0, 1}; m.write_block(0xB000, 0xFFFF, b, 2); }, 1},
        {"a few bytes that change only past video memory", [](Memory& m) { const uint8_t b[4] = {0, 0, 1, 2}; m.write_block(0xBFFF, 0xE, b, 4); }, 0},
        {"a block read", [](Memory& m) { uint8_t b[4]; m.read_block(0xB800, 0, b, 4); }, 0},
        {"a move of two changed bytes", [](Memory& m) { m.poke8(0x8000, 1, 7); m.write8(0x80003, 9); m.move_block(0x8000, 0, 0xB800, 0, 4); }, 2},
        {"reading through bytes()", [](Memory& m) { (void)*m.bytes(0xB8000); }, 0},
        {"clearing at power-on", [](Memory& m) { m.clear(); }, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        Memory memory;
        const uint64_t before = memory.video_writes();
        c.act(memory);
        EXPECT_EQ(memory.video_writes() - before, c.counted) << c.what;
    }
}

}  // namespace
}  // namespace pc
