#pragma once
// The first MiB of the PC's address space. Addresses wrap at 1 MiB, as on an 8086 or an AT
// with the A20 line off, so FFFF:0010 is 0000:0000.
#include <array>
#include <cstdint>
#include <memory>

namespace pc {

class Memory {
public:
    static constexpr uint32_t SIZE = 0x100000;

    Memory();

    static uint32_t linear(uint16_t segment, uint16_t offset) {
        return ((uint32_t(segment) << 4) + offset) & (SIZE - 1);
    }

    uint8_t read8(uint32_t linear) const { return bytes_[linear & (SIZE - 1)]; }
    void write8(uint32_t linear, uint8_t value) { bytes_[linear & (SIZE - 1)] = value; }
    // Little-endian words; the high byte of a word at FFFFFh is at 00000h.
    uint16_t read16(uint32_t linear) const;
    void write16(uint32_t linear, uint16_t value);

    uint8_t peek8(uint16_t segment, uint16_t offset) const { return read8(linear(segment, offset)); }
    uint16_t peek16(uint16_t segment, uint16_t offset) const { return read16(linear(segment, offset)); }
    void poke8(uint16_t segment, uint16_t offset, uint8_t value) { write8(linear(segment, offset), value); }
    void poke16(uint16_t segment, uint16_t offset, uint16_t value) { write16(linear(segment, offset), value); }

    // Valid for the bytes from here to the end of the first MiB (no wrap through a pointer).
    uint8_t* pointer(uint32_t linear) { return bytes_.get() + (linear & (SIZE - 1)); }
    uint8_t* pointer(uint16_t segment, uint16_t offset) { return pointer(linear(segment, offset)); }
    uint8_t* data() { return bytes_.get(); }

    // All zero again (power-on).
    void clear();

private:
    std::unique_ptr<uint8_t[]> bytes_;
};

}  // namespace pc
