// DOS's memory functions over the free conventional memory: first fit, lowest address first,
// as DOS's default allocation strategy gives blocks.
#include <algorithm>

#include "pc/dos/dos.h"
#include "pc/dos/dos_state.h"

namespace pc {

namespace {

// Matches only a block's first segment; an address inside a block gives end(), which free and
// resize report as an invalid block.
std::vector<MemoryBlock>::iterator block_at(DosState& dos, uint16_t segment) {
    return std::find_if(dos.blocks.begin(), dos.blocks.end(),
                        [segment](const MemoryBlock& b) { return b.segment == segment; });
}

// Where the block after `at` begins (or the top of memory).
uint32_t next_start(const DosState& dos, std::vector<MemoryBlock>::const_iterator at) {
    return at + 1 == dos.blocks.end() ? MEMORY_TOP_SEGMENT : (at + 1)->segment;
}

}  // namespace

// Free space isn't stored: it is the gaps between the sorted blocks, the last one ending at the
// top of memory. On failure BX returns the largest gap.
void dos_allocate(DosState& dos, Registers& regs) {
    const uint32_t wanted = regs.bx;
    uint32_t from = FREE_MEMORY_SEGMENT, largest = 0;
    auto at = dos.blocks.begin();
    for (;; ++at) {
        const uint32_t to = at == dos.blocks.end() ? MEMORY_TOP_SEGMENT : at->segment;
        // With blocks at 2000h (100h long) and 2180h, the gap is 80h: a request for 90h moves on.
        if (to - from >= wanted) break;
        largest = std::max(largest, to - from);
        if (at == dos.blocks.end()) {
            regs.bx = uint16_t(std::min<uint32_t>(largest, 0xFFFF));
            dos_fail(regs, Dos::ERROR_INSUFFICIENT_MEMORY);
            return;
        }
        from = uint32_t(at->segment) + at->paragraphs;
    }
    // Inserting before the block that ends the gap keeps the list sorted, which the gap arithmetic
    // relies on.
    dos.blocks.insert(at, MemoryBlock{uint16_t(from), uint16_t(wanted)});
    regs.ax = uint16_t(from);
    dos_succeed(regs);
}

void dos_free(DosState& dos, Registers& regs) {
    const auto at = block_at(dos, regs.es);
    if (at == dos.blocks.end()) return dos_fail(regs, Dos::ERROR_INVALID_BLOCK);
    dos.blocks.erase(at);
    dos_succeed(regs);
}

void dos_resize(DosState& dos, Registers& regs) {
    const auto at = block_at(dos, regs.es);
    if (at == dos.blocks.end()) return dos_fail(regs, Dos::ERROR_INVALID_BLOCK);
    // Room counts the block's own paragraphs, since it grows only in place: from 2000h to a
    // neighbour at 3000h is 1000h.
    const uint32_t room = next_start(dos, at) - at->segment;
    if (regs.bx > room) {
        regs.bx = uint16_t(room);
        return dos_fail(regs, Dos::ERROR_INSUFFICIENT_MEMORY);
    }
    at->paragraphs = regs.bx;
    dos_succeed(regs);
}

}  // namespace pc
