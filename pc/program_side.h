#pragma once
// The PC as the program sees it, and all that lib/machine may include of pc/: ports, memory at
// segment:offset, software interrupts with a register block, the interrupt flag, far jumps and
// calls, routines of the program at far addresses, the busy-wait loop and the coprocessor's
// instructions. The devices, the firmware and the front-end side stay behind it, as they stay
// behind the bus and the vector table of a real machine.
#include <cstdint>
#include <functional>
#include <optional>

#include "pc/registers.h"

namespace pc {

// Where things lie in the first MiB.
//   0000:0000 interrupt vector table      0040:0000 BIOS data area
//   0070:0000 DOS (native entry points)   1000:0000 the program's installed routines
//   1F00:0000 the program segment prefix  2000:0000-9FFF:000F free memory, given out in blocks
//   A000/B000/B800 video memory             by DOS (INT 21h 48h), lowest first
//   F000:0000 BIOS ROM (fixed-disk table at F000:E401, reset entry F000:FFF0)
inline constexpr uint16_t PSP_SEGMENT = 0x1F00;
inline constexpr uint16_t FREE_MEMORY_SEGMENT = 0x2000;
inline constexpr uint16_t MEMORY_TOP_SEGMENT = 0xA000;
inline constexpr FarAddress RESET_ENTRY{0xF000, 0xFFF0};

// Every entry first delivers the timer ticks that are due while the interrupt flag is set, the
// way a real interrupt arrives between two instructions.
class ProgramSide {
public:
    virtual uint8_t in8(uint16_t port) = 0;
    virtual uint16_t in16(uint16_t port) = 0;
    virtual void out8(uint16_t port, uint8_t value) = 0;
    virtual void out16(uint16_t port, uint16_t value) = 0;

    virtual uint8_t peek8(uint16_t segment, uint16_t offset) = 0;
    virtual uint16_t peek16(uint16_t segment, uint16_t offset) = 0;
    virtual void poke8(uint16_t segment, uint16_t offset, uint8_t value) = 0;
    virtual void poke16(uint16_t segment, uint16_t offset, uint16_t value) = 0;
    // Far copies, as string moves make them: `count` bytes between a buffer of the program's
    // and segment:offset, or from one segment:offset to another (forward, first byte first).
    // An offset steps within its segment, past FFFFh on at offset 0 of the same segment: no
    // offset ever leaves its 64 KiB, as none may on a real processor in real mode.
    virtual void far_read(uint16_t segment, uint16_t offset, void* buffer, uint16_t count) = 0;
    virtual void far_write(uint16_t segment, uint16_t offset, const void* buffer, uint16_t count) = 0;
    virtual void far_move(FarAddress from, FarAddress to, uint16_t count) = 0;

    // Software interrupt `number` with the registers in `regs` (changed in place, flags
    // included); returns the flags afterwards. Dispatches through the interrupt vector table.
    virtual uint16_t interrupt(uint8_t number, Registers& regs) = 0;

    virtual void set_interrupt_flag(bool enabled) = 0;
    virtual bool interrupt_flag() const = 0;

    // Transfer control to segment:offset. F000:FFF0 resets the machine (does not return).
    [[noreturn]] virtual void far_jump(FarAddress target) = 0;
    // Call the routine at a far address as a FAR CALL would, and return when it returns.
    virtual void far_call(FarAddress target, Registers& regs) = 0;
    // Call an interrupt handler at a far address as PUSHF + CALL FAR would: how a hooked
    // handler chains to the previous one.
    virtual void call_handler(FarAddress target, Registers& regs) = 0;

    // Install a routine of the program at a far address of its own, so that it can be put in
    // the interrupt vector table; the PC calls it back when that address is entered.
    // Interrupt handlers run with the interrupt flag cleared, as on entry through an IDT gate.
    virtual FarAddress install_routine(std::function<void(Registers&)> routine) = 0;

    // A busy loop of `count` LOOP instructions: costs PC time (2,801 counts = 1 ms on this PC),
    // the ticks on the way delivered at their time.
    virtual void cpu_loop(uint32_t count) = 0;

    // The coprocessor's instructions, as far as the coprocessor test uses them. FNSTCW gives
    // nothing when no coprocessor answers (the memory operand is left unchanged).
    virtual void fninit() = 0;
    virtual std::optional<uint16_t> fnstcw() = 0;
    virtual void fldcw(uint16_t control_word) = 0;
    virtual void fdisi() = 0;
    // FLD1/FLDZ/FDIV gives +inf, FCHS -inf, FCOMPP: true when they compare equal.
    virtual bool fpu_infinities_compare_equal() = 0;

protected:
    ~ProgramSide() = default;
};

}  // namespace pc
