#include "pc/memory.h"

#include <cstring>

namespace pc {

Memory::Memory() : bytes_(new uint8_t[SIZE]()) {}

uint16_t Memory::read16(uint32_t linear) const {
    return uint16_t(read8(linear) | (read8(linear + 1) << 8));
}

void Memory::write16(uint32_t linear, uint16_t value) {
    write8(linear, uint8_t(value));
    write8(linear + 1, uint8_t(value >> 8));
}

void Memory::clear() {
    std::memset(bytes_.get(), 0, SIZE);
    ++video_writes_;
}

}  // namespace pc
