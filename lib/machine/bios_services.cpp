// The wrappers that combine BIOS services, the keyboard buffer and the coprocessor.
#include "lib/machine/dos_bios.h"
#include "lib/machine/machine_internal.h"

namespace {

constexpr int KEY_HEAD = 0x001A;
constexpr int KEY_TAIL = 0x001C;
constexpr int KEY_BUFFER_FIRST = 0x001E;
constexpr int KEY_BUFFER_LAST = 0x003C;    // the last of the sixteen slots
constexpr int KEY_BUFFER_CHARACTERS = 15;  // one slot always stays free: head = tail is empty
constexpr uint8_t PRINTER_READY = 0x90;    // not busy, selected, no error bits

}  // namespace

int printer_ready()
{
    pc::Registers equipment;
    equipment = issue_interrupt(0x11, equipment);
    if ((equipment.ax >> 14) == 0)
        return 0;
    // Every port is asked, also beyond the count in the equipment list.
    for (int port = 0; port < 3; ++port) {
        pc::Registers r;
        r.ax = 0x0200;
        r.dx = uint16_t(port);
        r = issue_interrupt(0x17, r);
        if (r.ah() == PRINTER_READY)
            return 1;
    }
    return 0;
}

void stuff_keys(const char* text)
{
    pc::ProgramSide& m = attached_machine();
    const bool interrupts_were_on = m.interrupt_flag();
    m.set_interrupt_flag(false);
    poke_word(BDA, KEY_HEAD, KEY_BUFFER_FIRST);
    poke_word(BDA, KEY_TAIL, KEY_BUFFER_FIRST);
    int slot = KEY_BUFFER_FIRST;
    // A sixteenth character would make the tail meet the head, which the BIOS reads as an
    // empty buffer: every key would be lost. The buffer takes fifteen.
    for (int i = 0; text[i] != 0 && i < KEY_BUFFER_CHARACTERS; ++i) {
        poke_word(BDA, slot, 0x0F00 | uint8_t(text[i]));
        slot = slot == KEY_BUFFER_LAST ? KEY_BUFFER_FIRST : slot + 2;
    }
    poke_word(BDA, KEY_TAIL, slot);
    m.set_interrupt_flag(interrupts_were_on);
}

int detect_coprocessor()
{
    pc::ProgramSide& fpu = attached_machine();
    // FNSTCW stores nothing when no coprocessor answers, so the word's high byte stays 0.
    uint16_t control = 0x0000;
    fpu.fninit();
    if (auto stored = fpu.fnstcw())
        control = *stored;
    if ((control >> 8) != 0x03)
        return 0;

    // Only the 8087 has an interrupt mask (bit 7) that FDISI sets.
    control = uint16_t(control & ~0x0080);
    fpu.fldcw(control);
    fpu.fdisi();
    if (auto stored = fpu.fnstcw())
        control = *stored;
    if (control & 0x0080)
        return 87;

    // After FNINIT the 80287 closes the number line projectively (+inf = -inf); the 80387
    // knows only the affine closure.
    fpu.fninit();
    return fpu.fpu_infinities_compare_equal() ? 287 : 387;
}
