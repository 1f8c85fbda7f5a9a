#include "lib/machine/timing.h"

#include "lib/machine/machine_internal.h"

namespace {

constexpr uint16_t TICK_COUNT = 0x006C;
constexpr uint16_t MIDNIGHT_FLAG = 0x0070;

struct DosTime {
    int hour, minute, second, hundredths;
};

DosTime dos_time()
{
    pc::Registers r;
    r.ax = 0x2C00;
    r = issue_interrupt(0x21, r);
    return DosTime{r.ch(), r.cl(), r.dh(), r.dl()};
}

bool at_or_past(const DosTime& now, const DosTime& target)
{
    if (now.hour != target.hour)
        return now.hour > target.hour;
    if (now.minute != target.minute)
        return now.minute > target.minute;
    if (now.second != target.second)
        return now.second > target.second;
    return now.hundredths >= target.hundredths;
}

}  // namespace

uint32_t read_ticks()
{
    // A tick between the two halves could carry into the high word: the high word is read
    // on both sides of the low one, and the pair again when it moved. (Holding interrupts
    // off instead would make a wait read the count one tick late whenever the PC idles.)
    pc::ProgramSide& m = attached_machine();
    for (;;) {
        const uint16_t high = m.peek16(BDA, TICK_COUNT + 2);
        const uint16_t low = m.peek16(BDA, TICK_COUNT);
        if (m.peek16(BDA, TICK_COUNT + 2) == high)
            return uint32_t(high) << 16 | low;
    }
}

void delay_dos_time(int minutes, int seconds, int hundredths)
{
    const DosTime start = dos_time();
    // 8-bit sums, then one carry from each field into the next.
    DosTime target{start.hour, uint8_t(start.minute + minutes), uint8_t(start.second + seconds),
                   uint8_t(start.hundredths + hundredths)};
    if (target.hundredths >= 100) {
        target.hundredths -= 100;
        ++target.second;
    }
    if (target.second >= 60) {
        target.second -= 60;
        ++target.minute;
    }
    if (target.minute >= 60) {
        target.minute -= 60;
        ++target.hour;
    }
    if (target.hour == 24)
        target.hour = 0;
    // The day's last reading (23:59:59.94 on the AT's tick) can lie below a target in its final
    // hundredths; a reading earlier than the start says the clock went over midnight, and ends
    // the wait as the target would have.
    for (;;) {
        const DosTime now = dos_time();
        if (at_or_past(now, target) || !at_or_past(now, start))
            break;
    }
}

uint32_t ticks_since_last()
{
    const uint32_t now = read_ticks();
    uint32_t interval = now - machine_state.previous_ticks;
    if (attached_machine().peek8(BDA, MIDNIGHT_FLAG) != 0)
        interval += TICKS_PER_DAY;
    machine_state.previous_ticks = now;
    machine_state.previous_interval = interval;
    return interval;
}

uint32_t last_tick_interval() { return machine_state.previous_interval; }
