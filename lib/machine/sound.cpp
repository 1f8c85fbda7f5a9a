#include "lib/machine/sound.h"

#include "lib/machine/dos_bios.h"
#include "lib/machine/machine_internal.h"

namespace {

constexpr int TIMER_COMMAND = 0x43;
constexpr int TIMER_COUNTER_2 = 0x42;
constexpr int SPEAKER_PORT = 0x61;
constexpr int COUNTER_2_SQUARE_WAVE = 0xB6;  // counter 2, low then high byte, mode 3, binary
constexpr int SPEAKER_ON = 0x03;             // timer gate and speaker data
// Deliberately not the timer's 1,193,182 Hz input clock: the tones sound about 10 % low.
constexpr long TONE_CLOCK = 1331000;
constexpr uint32_t LOOPS_PER_UNIT = 2801;

void wait_units(int units)
{
    for (int i = 0; i < units; ++i)
        attached_machine().cpu_loop(LOOPS_PER_UNIT);
}

}  // namespace

void sound_tone(int frequency, int duration)
{
    if (frequency <= 0) {
        // No divisor exists for it; keep the caller's timing, silently.
        wait_units(duration);
        return;
    }
    out_byte(TIMER_COMMAND, COUNTER_2_SQUARE_WAVE);
    const uint16_t divisor = uint16_t(TONE_CLOCK / frequency);
    out_byte(TIMER_COUNTER_2, divisor & 0xFF);
    out_byte(TIMER_COUNTER_2, divisor >> 8);
    const int kept = in_byte(SPEAKER_PORT);
    out_byte(SPEAKER_PORT, kept | SPEAKER_ON);
    wait_units(duration);
    out_byte(SPEAKER_PORT, kept);
}

void dos_beep()
{
    pc::Registers r;
    r.ax = 0x0200;
    r.set_dl(0x07);
    issue_interrupt(0x21, r);
}
