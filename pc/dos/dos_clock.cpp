// The DOS clock: date (2Ah), time (2Ch) and the CLOCK$ device.
//
// DOS keeps the time of day as the BIOS tick count (INT 1Ah 00h), converted at 1,193,182 /
// 65,536 ticks per second, so its hundredths step by 5 or 6; that read takes the BIOS
// midnight flag. The date comes from the PC's time source, taken so that it agrees with the
// tick count around midnight.
#include <algorithm>

#include "pc/dos/dos_state.h"
#include "pc/time_source.h"

namespace pc {

namespace {

constexpr uint64_t PIT_HZ = 1'193'182;
constexpr uint64_t TICK_DIVISOR = 65'536;
constexpr uint32_t HUNDREDTHS_PER_DAY = 8'640'000;

struct ClockReading {
    uint32_t ticks = 0;
    uint32_t hundredths = 0;  // of the day
    int64_t days = 0;         // since 1970-01-01
};

ClockReading read_clock(DosState& dos) {
    // Through the BIOS, as the clock driver reads it: INT 1Ah 00h, which takes the midnight flag.
    Registers bios;
    bios.ax = 0x0000;
    dos.machine.interrupt(0x1A, bios);
    ClockReading r;
    r.ticks = (uint32_t(bios.cx) << 16) | bios.dx;
    uint64_t hundredths = uint64_t(r.ticks) * 100 * TICK_DIVISOR / PIT_HZ;
    r.hundredths = uint32_t(std::min<uint64_t>(hundredths, HUNDREDTHS_PER_DAY - 1));

    store::LocalTime now = dos.machine.time().now();
    r.days = store::days_from_civil(now.year, now.month, now.day);
    // The tick count and the time source may stand on either side of midnight for a moment:
    // the date goes with the time of day DOS reports.
    constexpr uint32_t HOUR = 360'000;
    if (r.hundredths >= HUNDREDTHS_PER_DAY - HOUR && now.hour == 0) --r.days;
    if (r.hundredths < HOUR && now.hour == 23) ++r.days;
    return r;
}

}  // namespace

void dos_get_date(DosState& dos, Registers& regs) {
    ClockReading r = read_clock(dos);
    int year = 0, month = 0, day = 0;
    store::civil_from_days(r.days, year, month, day);
    regs.cx = uint16_t(year);
    regs.set_dh(uint8_t(month));
    regs.set_dl(uint8_t(day));
    regs.set_al(uint8_t(store::day_of_week(r.days)));
}

void dos_get_time(DosState& dos, Registers& regs) {
    ClockReading r = read_clock(dos);
    // A second read within one tick cannot see a new time: the program is waiting for it.
    if (dos.last_time_tick == r.ticks) dos.machine.note_idle_check();
    dos.last_time_tick = r.ticks;
    uint32_t h = r.hundredths;
    regs.set_ch(uint8_t(h / 360'000));
    regs.set_cl(uint8_t(h / 6'000 % 60));
    regs.set_dh(uint8_t(h / 100 % 60));
    regs.set_dl(uint8_t(h % 100));
}

std::array<uint8_t, 6> clock_device_record(DosState& dos) {
    ClockReading r = read_clock(dos);
    int64_t days = r.days - store::days_from_civil(1980, 1, 1);
    uint16_t since_1980 = uint16_t(std::clamp<int64_t>(days, 0, 0xFFFF));
    uint32_t h = r.hundredths;
    return {uint8_t(since_1980),  uint8_t(since_1980 >> 8), uint8_t(h / 6'000 % 60),
            uint8_t(h / 360'000), uint8_t(h % 100),         uint8_t(h / 100 % 60)};
}

}  // namespace pc
