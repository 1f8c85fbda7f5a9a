// The on-screen clock: a running hh:mm:ss at a fixed screen position, repainted by a hook on
// the timer interrupt (08h) from the BIOS tick count on every tick.
//
// The callers keep their own on/off flag: clock_on only while off, clock_off only while on.
#pragma once
#include <cstdint>

// The eight cells (character low byte, attribute high byte) the handler writes: "00:00:00".
extern uint16_t clock_image[8];
// The screen cells under the clock, saved by clock_on and put back by clock_off.
extern uint16_t clock_saved[8];
// Byte offset of the clock's first cell in the video page.
extern uint16_t clock_offset;

struct InterruptVector {
    uint16_t segment;
    uint16_t offset;
};
// The interrupt 08h vector in force when clock_on ran; the handler chains to it.
extern InterruptVector previous_timer_handler;

// The clock's variables back to their values at load (reset_machine_state).
void reset_screen_clock();
void clock_on(int row, int col, int attr);
void clock_off();

// The timer-interrupt hook (entered only by the timer interrupt, through the vector).
void clock_handler();

// Two ASCII digits of `value` (0-99): the tens digit in the low byte, the units in the high
// byte, i.e. the two characters in memory order.
int to_two_digits(int value);
