#pragma once
// What the firmware (the BIOS and DOS) sees of the machine it runs in: the program side (it
// serves the program's interrupts and calls the program's routines), the devices it drives,
// the vector table and native routines at far addresses, and the machine's waits. The machine
// implements it, so the firmware never needs the machine's own header.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/event_wait.h"
#include "pc/machine_config.h"
#include "pc/program_side.h"
#include "pc/registers.h"

namespace pc {

class Memory;
class PortBus;
class TimeSource;
class Rtc;
class Timer;
class KeyboardController;
class DisplayAdapter;
class Fpu;
class Bios;
class Printer;

class FirmwareSide : public ProgramSide, public EventWait {
public:
    // Both bases have the interrupt flag; the firmware's calls go to the one machine.
    bool interrupt_flag() const override = 0;
    void set_interrupt_flag(bool enabled) override = 0;

    // Put a native routine (BIOS, DOS, ROM stub) at a fixed far address (replacing one
    // already there). Addresses are compared as linear addresses, as the processor would.
    virtual void install_native(FarAddress at, std::function<void(Registers&)> routine) = 0;
    // The interrupt vector table entry `number` (0000:number*4), read and written directly.
    virtual FarAddress vector(uint8_t number) const = 0;
    virtual void set_vector(uint8_t number, FarAddress target) = 0;
    // Checks that cannot change before the next tick or key; see Machine::note_idle_check.
    // `key_check`: an empty keyboard check, which no tick can answer.
    virtual void note_idle_check(bool key_check = false) = 0;
    // The program read a clock: until the next activity no tick is slept through.
    virtual void note_clock_read() = 0;
    // Something happened (a tick, a key, a write): the idle count starts again.
    virtual void note_activity() = 0;
    // The keyboard service found the BIOS buffer empty; see Machine::note_keyboard_empty.
    virtual void note_keyboard_empty() = 0;
    // The RTC chip's bytes as the program would read them, without the transient UIP bit.
    virtual std::vector<uint8_t> cmos_bytes() = 0;
    // Write pending battery changes; false (the message kept) when the file cannot be written.
    virtual bool try_flush_battery() = 0;
    virtual const std::string& battery_error() const = 0;

    virtual const MachineConfig& config() const = 0;
    virtual Memory& memory() = 0;
    virtual PortBus& ports() = 0;
    virtual TimeSource& time() = 0;
    virtual Rtc& rtc() = 0;
    virtual store::BatteryFile& battery() = 0;
    virtual Timer& timer() = 0;
    virtual KeyboardController& keyboard_controller() = 0;
    virtual DisplayAdapter& display() = 0;
    virtual Fpu& fpu() = 0;
    virtual Bios& bios() = 0;
    virtual Printer& printer() = 0;

protected:
    ~FirmwareSide() = default;
};

}  // namespace pc
