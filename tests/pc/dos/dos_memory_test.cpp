// DOS's memory functions (INT 21h 48h, 49h, 4Ah) over the free conventional memory.
#include "dos_test_fixture.h"
#include "pc/dos/dos.h"

namespace {

using dos_test::DosTest;
using pc::Dos;

// Checks how DOS hands out, resizes and takes back memory blocks, all counted in 16-byte
// paragraphs. The tests call INT 21h through `block_call`, which sets ES itself because the
// fixture's own calls always put SEG there. The expected segments follow from the order of the
// calls, so adding or moving an allocation shifts the later ones.
class DosMemory : public DosTest {
protected:
    pc::Registers block_call(uint16_t ax, uint16_t es, uint16_t bx = 0) {
        pc::Registers regs;
        regs.ax = ax, regs.bx = bx, regs.es = es;
        m().interrupt(0x21, regs);
        return regs;
    }
    pc::Registers allocate(uint16_t paragraphs) { return block_call(0x4800, 0, paragraphs); }
};

constexpr uint16_t FREE = pc::FREE_MEMORY_SEGMENT;
constexpr uint16_t ALL = pc::MEMORY_TOP_SEGMENT - pc::FREE_MEMORY_SEGMENT;

TEST_F(DosMemory, BlocksComeLowestFirstAndAFreedOneIsGivenAgain) {
    boot();
    pc::Registers first = allocate(0x1000);
    ASSERT_FALSE(first.carry());
    EXPECT_EQ(first.ax, FREE);
    pc::Registers second = allocate(0x10);
    ASSERT_FALSE(second.carry());
    // The second block starts right where the first ends, with no paragraph between them for a
    // header.
    EXPECT_EQ(second.ax, FREE + 0x1000);
    EXPECT_FALSE(block_call(0x4900, first.ax).carry());
    EXPECT_EQ(allocate(0x800).ax, FREE) << "the first gap that fits";
    // The 0x800 block leaves 0x800 of the first gap, too little for 0x900, so this one goes after
    // the second block, at 0x1000 + 0x10.
    EXPECT_EQ(allocate(0x900).ax, FREE + 0x1010) << "too large for the gap that is left";

    // A request larger than any gap: error 8 and the largest that DOS could give in BX.
    pc::Registers refused = allocate(0xFFFF);
    EXPECT_TRUE(refused.carry());
    EXPECT_EQ(refused.ax, Dos::ERROR_INSUFFICIENT_MEMORY);
    // The space above the last block is larger than the 0x800 still free lower down, so BX reports
    // that; the next call shows it can really be had.
    EXPECT_EQ(refused.bx, ALL - 0x1010 - 0x900);
    EXPECT_FALSE(allocate(refused.bx).carry());

    // A reboot gives all of it back.
    boot();
    EXPECT_EQ(allocate(ALL).ax, FREE);
}

TEST_F(DosMemory, ResizeAndFreeTakeOnlyBlocksDosGave) {
    boot();
    const uint16_t a = allocate(0x100).ax, b = allocate(0x100).ax;
    EXPECT_FALSE(block_call(0x4A00, a, 0x80).carry());
    EXPECT_FALSE(block_call(0x4A00, a, 0x100).carry()) << "back up to where the next begins";
    pc::Registers grown = block_call(0x4A00, a, 0x101);
    EXPECT_TRUE(grown.carry());
    EXPECT_EQ(grown.ax, Dos::ERROR_INSUFFICIENT_MEMORY);
    // BX gives the largest size this block could have where it stands: `b` begins 0x100 paragraphs
    // above `a`.
    EXPECT_EQ(grown.bx, 0x100);
    EXPECT_FALSE(block_call(0x4A00, b, ALL - 0x100).carry()) << "the last one grows to the top";

    for (uint16_t ax : {uint16_t(0x4900), uint16_t(0x4A00)}) {
        // One paragraph into a valid block is still not a block's start, so both functions must
        // refuse it.
        pc::Registers wrong = block_call(ax, uint16_t(a + 1), 1);
        EXPECT_TRUE(wrong.carry()) << std::hex << ax;
        EXPECT_EQ(wrong.ax, Dos::ERROR_INVALID_BLOCK);
    }
    EXPECT_FALSE(block_call(0x4900, a).carry());
    EXPECT_TRUE(block_call(0x4900, a).carry()) << "freed already";
}

}  // namespace
