#include "pc/bios/bios.h"
#include "store/cmos_registers.h"

#include "pc/memory.h"
#include "pc/program_exit.h"
#include "pc/devices/rtc.h"

namespace pc {

Bios::Bios(FirmwareSide& machine) : machine_(machine) {}

Bios::~Bios() = default;

void Bios::int11(Registers& regs) {
    regs.ax = machine_.memory().peek16(bda::SEGMENT, bda::EQUIPMENT);
}

void Bios::int12(Registers& regs) {
    regs.ax = machine_.memory().peek16(bda::SEGMENT, bda::MEMORY_SIZE);
}

void Bios::int15(Registers& regs) {
    switch (regs.ah()) {
        case 0x88:  // extended memory in KiB, as POST recorded it in CMOS 30h/31h
            regs.ax = uint16_t((machine_.rtc().read(store::cmos::USABLE_EXTENDED_MEMORY + 1) << 8) |
                               machine_.rtc().read(store::cmos::USABLE_EXTENDED_MEMORY));
            regs.set_carry(false);
            break;
        case 0xC0:  // the configuration table
            regs.es = rom::SEGMENT;
            regs.bx = 0xE6F5;
            regs.set_ah(0);
            regs.set_carry(false);
            break;
        default:
            regs.set_ah(0x86);  // function not supported
            regs.set_carry(true);
            break;
    }
}

void Bios::int19(Registers&) {
    // The bootstrap loads the system again: on this PC that is a restart of the program.
    machine_.try_flush_battery();
    throw MachineReset{};
}

}  // namespace pc
