#include "pc/memory.h"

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

void Memory::clear() {
    if (touched_) std::memset(bytes_.get(), 0, SIZE);
    touched_ = false;
    ++video_writes_;
}

}  // namespace pc
