// INT 08h (the timer tick) and INT 1Ah (the time of day, the real-time clock).
#include "pc/bios/bios.h"
#include "store/cmos_registers.h"
#include "pc/memory.h"
#include "pc/port_bus.h"
#include "pc/devices/rtc.h"
#include "pc/devices/timer.h"

namespace pc {

void Bios::int08(Registers& regs) {
    Memory& memory = machine_.memory();
    uint32_t ticks = memory.peek16(bda::SEGMENT, bda::TICKS) |
                     (uint32_t(memory.peek16(bda::SEGMENT, bda::TICKS + 2)) << 16);
    if (++ticks >= TICKS_PER_DAY) {
        // A new day: the count restarts and the flag says so until someone reads it (it is
        // set, not counted, so a second midnight before the read is lost as on the real BIOS).
        ticks = 0;
        memory.poke8(bda::SEGMENT, bda::MIDNIGHT, 1);
    }
    memory.poke16(bda::SEGMENT, bda::TICKS, uint16_t(ticks));
    memory.poke16(bda::SEGMENT, bda::TICKS + 2, uint16_t(ticks >> 16));

    // The diskette motors run out their time-out.
    if (uint8_t motor = memory.peek8(bda::SEGMENT, bda::MOTOR_COUNT); motor != 0)
        memory.poke8(bda::SEGMENT, bda::MOTOR_COUNT, uint8_t(motor - 1));

    // The user's tick hook, with the registers saved around it as the handler pushes them.
    Registers hook = regs;
    machine_.call_handler(machine_.vector(0x1C), hook);

    machine_.ports().out8(0x20, 0x20);  // end of interrupt
}

void Bios::int1a(Registers& regs) {
    Memory& memory = machine_.memory();
    Rtc& rtc = machine_.rtc();
    regs.set_carry(false);
    switch (regs.ah()) {
        case 0x00:
            regs.cx = memory.peek16(bda::SEGMENT, bda::TICKS + 2);
            regs.dx = memory.peek16(bda::SEGMENT, bda::TICKS);
            regs.set_al(memory.peek8(bda::SEGMENT, bda::MIDNIGHT));
            memory.poke8(bda::SEGMENT, bda::MIDNIGHT, 0);
            break;
        case 0x01:
            memory.poke16(bda::SEGMENT, bda::TICKS, regs.dx);
            memory.poke16(bda::SEGMENT, bda::TICKS + 2, regs.cx);
            memory.poke8(bda::SEGMENT, bda::MIDNIGHT, 0);
            break;
        case 0x02:  // CH hours, CL minutes, DH seconds (BCD), DL daylight saving enabled
            regs.set_ch(rtc.read(store::cmos::HOURS));
            regs.set_cl(rtc.read(store::cmos::MINUTES));
            regs.set_dh(rtc.read(store::cmos::SECONDS));
            regs.set_dl(rtc.read(store::cmos::STATUS_B) & store::cmos::B_DAYLIGHT_SAVING);
            break;
        case 0x03: {
            const uint8_t b = rtc.read(store::cmos::STATUS_B);
            rtc.write(store::cmos::STATUS_B, uint8_t(b | store::cmos::B_SET));
            rtc.write(store::cmos::SECONDS, regs.dh());
            rtc.write(store::cmos::MINUTES, regs.cl());
            rtc.write(store::cmos::HOURS, regs.ch());
            // The BIOS keeps the interrupt enables and sets 24-hour BCD, with DST from DL.
            rtc.write(store::cmos::STATUS_B,
                      uint8_t((b & (store::cmos::B_PERIODIC_INTERRUPT | store::cmos::B_ALARM_INTERRUPT | store::cmos::B_24_HOUR)) |
                              store::cmos::B_24_HOUR | (regs.dl() & store::cmos::B_DAYLIGHT_SAVING)));
            break;
        }
        case 0x04:  // CH century, CL year, DH month, DL day (BCD)
            regs.set_ch(rtc.read(store::cmos::CENTURY));
            regs.set_cl(rtc.read(store::cmos::YEAR));
            regs.set_dh(rtc.read(store::cmos::MONTH));
            regs.set_dl(rtc.read(store::cmos::DAY));
            break;
        case 0x05: {
            const uint8_t b = rtc.read(store::cmos::STATUS_B);
            rtc.write(store::cmos::STATUS_B, uint8_t(b | store::cmos::B_SET));
            rtc.write(store::cmos::DAY, regs.dl());
            rtc.write(store::cmos::MONTH, regs.dh());
            rtc.write(store::cmos::YEAR, regs.cl());
            rtc.write(store::cmos::CENTURY, regs.ch());
            rtc.write(store::cmos::STATUS_B, uint8_t(b & ~store::cmos::B_SET));
            break;
        }
        case 0x06: {  // set the alarm: CH hours, CL minutes, DH seconds
            const uint8_t b = rtc.read(store::cmos::STATUS_B);
            if (b & store::cmos::B_ALARM_INTERRUPT) {  // one is set already
                regs.set_carry(true);
                break;
            }
            rtc.write(store::cmos::HOURS_ALARM, regs.ch());
            rtc.write(store::cmos::MINUTES_ALARM, regs.cl());
            rtc.write(store::cmos::SECONDS_ALARM, regs.dh());
            rtc.write(store::cmos::STATUS_B, uint8_t(b | store::cmos::B_ALARM_INTERRUPT));
            break;
        }
        case 0x07:
            rtc.write(store::cmos::STATUS_B, uint8_t(rtc.read(store::cmos::STATUS_B) & ~store::cmos::B_ALARM_INTERRUPT));
            break;
        default: break;
    }
}

}  // namespace pc
