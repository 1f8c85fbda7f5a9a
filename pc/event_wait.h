#pragma once

namespace pc {

// How a device waits for the outside world: as the BIOS does, with interrupts on and the PC
// asleep until its next tick or key, so that the clock runs on and the front-end shows the
// screen meanwhile. The machine implements it.
class EventWait {
public:
    virtual bool interrupt_flag() const = 0;
    virtual void set_interrupt_flag(bool enabled) = 0;
    virtual void sleep_until_next_event() = 0;

protected:
    ~EventWait() = default;
};

}  // namespace pc
