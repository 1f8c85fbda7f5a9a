// INT 17h: the printer services.
#include "pc/bios/bios.h"
#include "pc/memory.h"
#include "pc/devices/printer.h"

namespace pc {

// A port without a parallel adapter (no address at 40:08h) is left alone: the service
// returns at once with the registers as they came, AH still the function number, which no
// caller takes for a ready printer. The one adapter this PC has is port 0, with the
// configured printer behind it.
void Bios::int17(Registers& regs) {
    if (regs.dx > 2) return;
    if (machine_.memory().peek16(bda::SEGMENT, uint16_t(bda::PRINTER_BASE + 2 * regs.dx)) == 0) return;
    Printer& printer = machine_.printer();
    switch (regs.ah()) {
        case 0x00: {
            const uint8_t ch = regs.al();
            if (!printer.write(&ch, 1)) {
                regs.set_ah(uint8_t(printer.status() | Printer::STATUS_TIMEOUT));
                return;
            }
            regs.set_ah(printer.status());
            break;
        }
        case 0x01:
        case 0x02: regs.set_ah(printer.status()); break;
        default: break;
    }
}

}  // namespace pc
