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
    void write8(uint32_t linear, uint8_t value) {
        uint8_t& byte = bytes_[linear & (SIZE - 1)];
        if (byte != value && in_video(linear & (SIZE - 1))) ++video_writes_;
        byte = value;
        touched_ = true;
    }
    // Little-endian words; the high byte of a word at FFFFFh is at 00000h.
    uint16_t read16(uint32_t linear) const;
    void write16(uint32_t linear, uint16_t value);

    uint8_t peek8(uint16_t segment, uint16_t offset) const { return read8(linear(segment, offset)); }
    uint16_t peek16(uint16_t segment, uint16_t offset) const { return read16(linear(segment, offset)); }
    void poke8(uint16_t segment, uint16_t offset, uint8_t value) { write8(linear(segment, offset), value); }
    void poke16(uint16_t segment, uint16_t offset, uint16_t value) {
        write16(linear(segment, offset), value);
    }

    // Blocks at segment:offset, as a string move reaches them: the offset steps within its
    // segment (past FFFFh it goes on at offset 0 of the same segment), and the address wraps at
    // 1 MiB. A move goes forward, first byte first, so a move onto a higher address that
    // overlaps its source repeats the leading bytes.
    void read_block(uint16_t segment, uint16_t offset, uint8_t* out, uint32_t count) const;
    void write_block(uint16_t segment, uint16_t offset, const uint8_t* in, uint32_t count);
    void move_block(uint16_t from_segment, uint16_t from_offset, uint16_t to_segment, uint16_t to_offset,
                    uint32_t count);
    // Whether a block of `count` bytes at segment:offset holds the byte at `linear`.
    static bool block_holds(uint16_t segment, uint16_t offset, uint32_t count, uint32_t linear) {
        const uint32_t within = (linear - (uint32_t(segment) << 4)) & (SIZE - 1);
        return within <= 0xFFFF && uint16_t(within - offset) < count;
    }

    // For the firmware's own block work. Valid for the bytes from here to the end of the first
    // MiB (no wrap through a pointer).
    uint8_t* pointer(uint32_t linear) {
        linear &= SIZE - 1;
        // A far pointer reaches the 64 KiB of its segment: handed out there, it may write video
        // memory, and it counts as a write now and once more at settle_pointers().
        if (linear < VIDEO_END && linear + 0x10000 > VIDEO_START) note_pointer();
        touched_ = true;
        return bytes_.get() + linear;
    }
    uint8_t* pointer(uint16_t segment, uint16_t offset) { return pointer(linear(segment, offset)); }
    uint8_t* data() {
        note_pointer();
        touched_ = true;
        return bytes_.get();
    }
    // The bytes for reading only: no write is counted.
    const uint8_t* bytes(uint32_t linear) const { return bytes_.get() + (linear & (SIZE - 1)); }

    // Video memory, A0000h-BFFFFh: the display copies the screen out of it only when this
    // count has moved. It counts the writes that changed a byte there, and each pointer that
    // could reach it twice: when it is handed out, and at the next settle_pointers(), which the
    // machine calls whenever the program enters it again, since a block move through the
    // pointer happens in between.
    static constexpr uint32_t VIDEO_START = 0xA0000, VIDEO_END = 0xC0000;
    static bool in_video(uint32_t linear) { return linear - VIDEO_START < VIDEO_END - VIDEO_START; }
    uint64_t video_writes() const { return video_writes_; }
    void settle_pointers() {
        if (!pointer_open_) return;
        pointer_open_ = false;
        ++video_writes_;
    }

    // All zero again (power-on).
    void clear();

private:
    void note_pointer() {
        pointer_open_ = true;
        ++video_writes_;
    }

    struct Release {
        void operator()(uint8_t* bytes) const;
    };
    std::unique_ptr<uint8_t[], Release> bytes_;
    uint64_t video_writes_ = 0;
    bool pointer_open_ = false;
    // Nothing written or handed out since the bytes came zeroed: a clear has nothing to do, and
    // leaves the fresh pages untouched.
    bool touched_ = false;
};

}  // namespace pc
