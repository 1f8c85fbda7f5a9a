// The on-screen clock: a running hh:mm:ss at a fixed screen position, repainted by a hook on
// the timer interrupt (08h) from the BIOS tick count on every tick.
//
// The callers keep their own on/off flag: clock_on only while off, clock_off only while on.
#pragma once
#include <cstdint>

#include "lib/machine/machine_state.h"

// The eight cells (character low byte, attribute high byte) the handler writes: "00:00:00".
inline constexpr uint16_t (&clock_image)[8] = machine_state.clock_image;
// The screen cells under the clock, saved by clock_on and put back by clock_off.
inline constexpr uint16_t (&clock_saved)[8] = machine_state.clock_saved;
// Byte offset of the clock's first cell in the video page.
inline constexpr uint16_t& clock_offset = machine_state.clock_offset;
// The interrupt 08h vector in force when clock_on ran; the handler chains to it.
inline constexpr InterruptVector& previous_timer_handler = machine_state.previous_timer_handler;

void clock_on(int row, int col, int attr);
void clock_off();

// The timer-interrupt hook (entered only by the timer interrupt, through the vector).
void clock_handler();

// Two ASCII digits of `value` (0-99): the tens digit in the low byte, the units in the high
// byte, i.e. the two characters in memory order.
int to_two_digits(int value);
