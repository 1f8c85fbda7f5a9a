// INT 16h: the keyboard services, on the BIOS keyboard buffer.
#include "pc/bios/bios.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/memory.h"

namespace pc {

namespace {

// The services of the 84-key keyboard report the grey keys of an enhanced keyboard as their
// plain twins: E0h in the character becomes 00h.
uint16_t plain_key(uint16_t key) {
    if ((key & 0xFF) == 0xE0 && (key >> 8) != 0) return uint16_t(key & 0xFF00);
    return key;
}

}  // namespace

bool Bios::key_waiting(uint16_t& key) const {
    const Memory& memory = machine_.memory();
    const uint16_t head = memory.peek16(bda::SEGMENT, bda::KEYBOARD_HEAD);
    if (head == memory.peek16(bda::SEGMENT, bda::KEYBOARD_TAIL)) return false;
    key = memory.peek16(bda::SEGMENT, head);
    return true;
}

uint16_t Bios::remove_key() {
    Memory& memory = machine_.memory();
    const uint16_t head = memory.peek16(bda::SEGMENT, bda::KEYBOARD_HEAD);
    const uint16_t key = memory.peek16(bda::SEGMENT, head);
    uint16_t next = uint16_t(head + 2);
    if (next >= memory.peek16(bda::SEGMENT, bda::KEYBOARD_END))
        next = memory.peek16(bda::SEGMENT, bda::KEYBOARD_START);
    memory.poke16(bda::SEGMENT, bda::KEYBOARD_HEAD, next);
    return key;
}

bool Bios::store_key(uint16_t key) {
    Memory& memory = machine_.memory();
    const uint16_t tail = memory.peek16(bda::SEGMENT, bda::KEYBOARD_TAIL);
    const uint16_t start = memory.peek16(bda::SEGMENT, bda::KEYBOARD_START);
    const uint16_t end = memory.peek16(bda::SEGMENT, bda::KEYBOARD_END);
    if (tail < start || tail >= end || ((tail - start) & 1) != 0) return false;
    uint16_t next = uint16_t(tail + 2);
    if (next >= end) next = start;
    if (next == memory.peek16(bda::SEGMENT, bda::KEYBOARD_HEAD)) return false;
    memory.poke16(bda::SEGMENT, tail, key);
    memory.poke16(bda::SEGMENT, bda::KEYBOARD_TAIL, next);
    machine_.note_activity();
    return true;
}

void Bios::int16(Registers& regs) {
    // The services run with interrupts on, so that ticks and keys come while they wait.
    machine_.set_interrupt_flag(true);
    const uint8_t function = regs.ah();
    const bool extended = function >= 0x10;
    uint16_t key = 0;
    // A read or a check that finds the buffer empty lets in what the keyboard still holds.
    const bool takes_keys = (function & ~0x10) == 0x00 || (function & ~0x10) == 0x01;
    if (takes_keys && !key_waiting(key)) machine_.note_keyboard_empty();
    switch (function) {
        case 0x00:
        case 0x10:
            while (!key_waiting(key)) machine_.sleep_until_next_event();
            remove_key();
            regs.ax = extended ? key : plain_key(key);
            machine_.note_activity();
            break;
        case 0x01:
        case 0x11:
            if (key_waiting(key)) {
                regs.ax = extended ? key : plain_key(key);
                regs.set_zero(false);
                machine_.note_activity();
            } else {
                regs.set_zero(true);
                machine_.note_idle_check(true);
            }
            break;
        case 0x02: regs.set_al(machine_.memory().peek8(bda::SEGMENT, bda::KEYBOARD_FLAGS)); break;
        case 0x03:
            // AL 05h: BH delay (0-3 = 250-1000 ms), BL repeat rate (0 = 30/s ... 1Fh = 2/s).
            if (regs.al() == 0x05) {
                KeyboardController& keyboard = machine_.keyboard_controller();
                keyboard.write_data(0xF3);
                keyboard.read_data();
                keyboard.write_data(uint8_t(((regs.bh() & 3) << 5) | (regs.bl() & 0x1F)));
                keyboard.read_data();
            }
            break;
        case 0x05: regs.set_al(store_key(regs.cx) ? 0 : 1); break;
        default: break;
    }
}

}  // namespace pc
