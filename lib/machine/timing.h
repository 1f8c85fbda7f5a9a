// Time: the BIOS tick count of the day and waits on the DOS time of day.
#pragma once
#include <cstdint>

// Length of the day in timer ticks (1,193,182 / 65,536 Hz).
inline constexpr uint32_t TICKS_PER_DAY = 1573040;

// The 32-bit tick count of the day at 0040:006Ch, read as one consistent value.
uint32_t read_ticks();

// Busy-waits until the DOS time of day has advanced by the given amount (minutes and seconds
// below 60, hundredths below 100). A target past midnight ends at once; a wait that the clock
// takes over midnight before its target ends there.
void delay_dos_time(int minutes, int seconds, int hundredths);

// Stopwatch: ticks since the previous call (since 0 on the first), allowing for midnight; and
// the interval it last returned. Both are part of the library's interface; ZELTIR itself does not
// call them.
uint32_t ticks_since_last();
uint32_t last_tick_interval();
