#include "pc/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pc {

namespace {
// calloc: a block this large comes from fresh pages, already zero, with nothing to clear.
uint8_t* zeroed_bytes() {
    void* bytes = std::calloc(Memory::SIZE, 1);
    if (bytes == nullptr) throw std::bad_alloc();
    return static_cast<uint8_t*>(bytes);
}
}  // namespace

void Memory::Release::operator()(uint8_t* bytes) const {
    std::free(bytes);
}

Memory::Memory() : bytes_(zeroed_bytes()) {}

uint16_t Memory::read16(uint32_t linear) const {
    return uint16_t(read8(linear) | (read8(linear + 1) << 8));
}

void Memory::write16(uint32_t linear, uint16_t value) {
    write8(linear, uint8_t(value));
    write8(linear + 1, uint8_t(value >> 8));
}

namespace {
// The largest piece of a block at `offset` that wraps neither its offset nor the first MiB.
uint32_t piece(uint32_t linear, uint16_t offset, uint32_t left) {
    uint32_t n = std::min(left, 0x10000 - uint32_t(offset));
    return std::min(n, Memory::SIZE - linear);
}
}  // namespace

void Memory::read_block(uint16_t segment, uint16_t offset, uint8_t* out, uint32_t count) const {
    while (count > 0) {
        const uint32_t at = linear(segment, offset);
        const uint32_t n = piece(at, offset, count);
        std::memcpy(out, bytes_.get() + at, n);
        out += n;
        count -= n;
        offset = uint16_t(offset + n);
    }
}

void Memory::write_block(uint16_t segment, uint16_t offset, const uint8_t* in, uint32_t count) {
    if (count == 0) return;
    touched_ = true;
    // A program drawing its screen writes a cell or a few at a time: a few bytes inside video
    // memory and inside their segment are compared and stored in one loop.
    constexpr uint32_t FEW = 16;
    const uint32_t start = linear(segment, offset);
    if (count <= FEW && start >= VIDEO_START && start + count <= VIDEO_END && offset + count <= 0x10000u) {
        uint8_t* to = bytes_.get() + start;
        if (count == 2) {  // one cell: character and attribute
            const bool changed = to[0] != in[0] || to[1] != in[1];
            to[0] = in[0];
            to[1] = in[1];
            if (changed) ++video_writes_;
            return;
        }
        uint8_t changed = 0;
        for (uint32_t i = 0; i < count; ++i) {
            changed |= uint8_t(to[i] ^ in[i]);
            to[i] = in[i];
        }
        if (changed) ++video_writes_;
        return;
    }
    while (count > 0) {
        const uint32_t at = linear(segment, offset);
        const uint32_t n = piece(at, offset, count);
        uint8_t* to = bytes_.get() + at;
        // Only a write that changes video memory moves the display's count.
        if (at < VIDEO_END && at + n > VIDEO_START) {
            const uint32_t first = std::max(at, VIDEO_START), last = std::min(at + n, VIDEO_END);
            if (std::memcmp(to + (first - at), in + (first - at), last - first) != 0) ++video_writes_;
        }
        std::memcpy(to, in, n);
        in += n;
        count -= n;
        offset = uint16_t(offset + n);
    }
}

void Memory::move_block(uint16_t from_segment, uint16_t from_offset, uint16_t to_segment, uint16_t to_offset,
                        uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        write8(linear(to_segment, uint16_t(to_offset + i)),
               read8(linear(from_segment, uint16_t(from_offset + i))));
}

void Memory::clear() {
    if (touched_) std::memset(bytes_.get(), 0, SIZE);
    touched_ = false;
    ++video_writes_;
}

}  // namespace pc
