#pragma once
#include <cstdint>

namespace pc {

// The processor's registers as a software interrupt sees them. Byte halves are reached
// through the helpers so that AH/AL style code stays readable next to the documentation.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0, sp = 0;
    uint16_t cs = 0, ds = 0, es = 0, ss = 0;
    uint16_t flags = 0x0202;  // IF set, reserved bit 1 set

    static constexpr uint16_t CARRY = 0x0001;
    static constexpr uint16_t ZERO = 0x0040;
    static constexpr uint16_t INTERRUPT = 0x0200;

    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t al() const { return uint8_t(ax); }
    uint8_t bh() const { return uint8_t(bx >> 8); }
    uint8_t bl() const { return uint8_t(bx); }
    uint8_t ch() const { return uint8_t(cx >> 8); }
    uint8_t cl() const { return uint8_t(cx); }
    uint8_t dh() const { return uint8_t(dx >> 8); }
    uint8_t dl() const { return uint8_t(dx); }
    void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
    void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
    void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
    void set_ch(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
    void set_cl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
    void set_dh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
    void set_dl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
    bool carry() const { return flags & CARRY; }
    void set_carry(bool on) { flags = uint16_t(on ? (flags | CARRY) : (flags & ~CARRY)); }
    bool zero() const { return flags & ZERO; }
    void set_zero(bool on) { flags = uint16_t(on ? (flags | ZERO) : (flags & ~ZERO)); }
};

// A far address as segment:offset.
struct FarAddress {
    uint16_t segment = 0;
    uint16_t offset = 0;
    uint32_t linear() const { return (uint32_t(segment) << 4) + offset; }
    bool operator==(const FarAddress&) const = default;
};

}  // namespace pc
