#include <cstdint>

#include "lib/machine/dos_bios.h"
#include "lib/machine/machine_internal.h"

namespace {

// The largest count one far copy takes.
constexpr uint32_t LARGEST_PIECE = 0xFFFF;

// Forward, first byte first, as a string move does (an overlapping move onto a higher address
// repeats the leading bytes); offsets step within their segments. A count beyond one string
// move's goes on in further pieces from where the last ended.
void copy_far(int source_segment, int source_offset, int destination_segment,
              int destination_offset, uint32_t count)
{
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = count - done < LARGEST_PIECE ? count - done : LARGEST_PIECE;
        attached_machine().far_move(
            pc::FarAddress{uint16_t(source_segment), uint16_t(uint32_t(source_offset) + done)},
            pc::FarAddress{uint16_t(destination_segment),
                           uint16_t(uint32_t(destination_offset) + done)},
            uint16_t(n));
        done += n;
    }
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
    const uint8_t* from = static_cast<const uint8_t*>(source);
    for (uint32_t done = 0; count > 0 && done < uint32_t(count);) {
        const uint32_t left = uint32_t(count) - done;
        const uint32_t n = left < LARGEST_PIECE ? left : LARGEST_PIECE;
        attached_machine().far_write(uint16_t(destination_segment),
                                     uint16_t(uint32_t(destination_offset) + done), from + done,
                                     uint16_t(n));
        done += n;
    }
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
