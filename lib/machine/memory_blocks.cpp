#include <cstdint>

#include "lib/machine/dos_bios.h"
#include "lib/machine/machine_internal.h"

void far_copy_bytes(int source_segment, int source_offset, int destination_segment, int destination_offset,
                    int count)
{
    if (count <= 0) return;
    pc::Machine& m = attached_machine();
    const uint8_t* from = m.pointer(uint16_t(source_segment), uint16_t(source_offset));
    uint8_t* to = m.pointer(uint16_t(destination_segment), uint16_t(destination_offset));
    // Byte by byte, first byte first, as a forward string move does (an overlapping move
    // onto a higher address repeats the leading bytes).
    for (int i = 0; i < count; ++i) to[i] = from[i];
}

void far_copy_words(int source_segment, int source_offset, int destination_segment, int destination_offset,
                    int count)
{
    far_copy_bytes(source_segment, source_offset, destination_segment, destination_offset, count * 2);
}

void copy_to_far(const void* source, int destination_segment, int destination_offset, int count)
{
    if (count <= 0) return;
    const uint8_t* from = static_cast<const uint8_t*>(source);
    uint8_t* to = attached_machine().pointer(uint16_t(destination_segment), uint16_t(destination_offset));
    for (int i = 0; i < count; ++i) to[i] = from[i];
}

void* mem_move(void* destination, const void* source, int count)
{
    uint8_t* to = static_cast<uint8_t*>(destination);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    if (to == from || count <= 0) return destination;
    if (from > to) {
        for (int i = 0; i < count; ++i) to[i] = from[i];
    } else {
        for (int i = count - 1; i >= 0; --i) to[i] = from[i];
    }
    return destination;
}

void* mem_fill(void* destination, int value, int count)
{
    uint8_t* to = static_cast<uint8_t*>(destination);
    for (int i = 0; i < count; ++i) to[i] = uint8_t(value);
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
