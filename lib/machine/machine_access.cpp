// The thin wrappers: one machine operation each.
#include <cstdlib>

#include "lib/machine/dos_bios.h"
#include "lib/machine/machine_internal.h"

void enable_interrupts() { attached_machine().set_interrupt_flag(true); }

void disable_interrupts() { attached_machine().set_interrupt_flag(false); }

int peek_byte(int segment, int offset)
{
    return attached_machine().peek8(uint16_t(segment), uint16_t(offset));
}

int peek_word(int segment, int offset)
{
    return attached_machine().peek16(uint16_t(segment), uint16_t(offset));
}

void poke_byte(int segment, int offset, int value)
{
    attached_machine().poke8(uint16_t(segment), uint16_t(offset), uint8_t(value));
}

void poke_word(int segment, int offset, int value)
{
    attached_machine().poke16(uint16_t(segment), uint16_t(offset), uint16_t(value));
}

int in_byte(int port) { return attached_machine().in8(uint16_t(port)); }

int in_word(int port) { return attached_machine().in16(uint16_t(port)); }

void out_byte(int port, int value) { attached_machine().out8(uint16_t(port), uint8_t(value)); }

void out_word(int port, int value) { attached_machine().out16(uint16_t(port), uint16_t(value)); }

void far_jump(int segment, int offset)
{
    attached_machine().far_jump(pc::FarAddress{uint16_t(segment), uint16_t(offset)});
    // A jump has no way back (the PC restarts or ends the program), though a call through the
    // program side cannot say so to the compiler.
    std::abort();
}

void far_call(int segment, int offset)
{
    pc::Registers regs;
    attached_machine().far_call(pc::FarAddress{uint16_t(segment), uint16_t(offset)}, regs);
}
