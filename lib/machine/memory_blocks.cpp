#include <cstdint>

#include "lib/machine/dos_bios.h"
#include "lib/machine/machine_internal.h"

namespace {

// Addresses wrap at the end of the first MiB, as on an AT with the A20 line off.
constexpr uint32_t ADDRESS_MASK = 0xFFFFF;

// The linear address of byte `i` of a block at segment:offset. A string move steps its 16-bit
// offset register, so a block that runs past offset FFFFh goes on at offset 0 of the same
// segment.
uint32_t block_byte(int segment, int offset, uint32_t i)
{
    return ((uint32_t(uint16_t(segment)) << 4) + uint16_t(uint32_t(offset) + i)) & ADDRESS_MASK;
}

// The whole first MiB: the pointer for 0000:0000 is valid up to its end.
uint8_t* first_mib() { return attached_machine().pointer(0, 0); }

// Byte by byte, first byte first, as a forward string move does (an overlapping move onto a
// higher address repeats the leading bytes).
void copy_far(int source_segment, int source_offset, int destination_segment,
              int destination_offset, uint32_t count)
{
    uint8_t* memory = first_mib();
    for (uint32_t i = 0; i < count; ++i)
        memory[block_byte(destination_segment, destination_offset, i)] =
            memory[block_byte(source_segment, source_offset, i)];
}

}  // namespace

void far_copy_bytes(int source_segment, int source_offset, int destination_segment,
                    int destination_offset, int count)
{
    if (count <= 0)
        return;
    copy_far(source_segment, source_offset, destination_segment, destination_offset,
             uint32_t(count));
}

void far_copy_words(int source_segment, int source_offset, int destination_segment,
                    int destination_offset, int count)
{
    if (count <= 0)
        return;
    copy_far(source_segment, source_offset, destination_segment, destination_offset,
             uint32_t(count) * 2);
}

void copy_to_far(const void* source, int destination_segment, int destination_offset, int count)
{
    if (count <= 0)
        return;
    const uint8_t* from = static_cast<const uint8_t*>(source);
    uint8_t* memory = first_mib();
    for (uint32_t i = 0; i < uint32_t(count); ++i)
        memory[block_byte(destination_segment, destination_offset, i)] = from[i];
}

void* mem_move(void* destination, const void* source, int count)
{
    uint8_t* to = static_cast<uint8_t*>(destination);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    if (to == from || count <= 0)
        return destination;
    if (from > to) {
        for (int i = 0; i < count; ++i)
            to[i] = from[i];
    } else {
        for (int i = count - 1; i >= 0; --i)
            to[i] = from[i];
    }
    return destination;
}

void* mem_fill(void* destination, int value, int count)
{
    uint8_t* to = static_cast<uint8_t*>(destination);
    for (int i = 0; i < count; ++i)
        to[i] = uint8_t(value);
    return destination;
}

void mem_swap(void* a, void* b, int count)
{
    uint8_t* x = static_cast<uint8_t*>(a);
    uint8_t* y = static_cast<uint8_t*>(b);
    for (int i = 0; i < count; ++i) {
        const uint8_t t = x[i];
        x[i] = y[i];
        y[i] = t;
    }
}
