#include <gtest/gtest.h>

#include "lib/machine/sound.h"
#include "lib/machine/timing.h"
#include "tests/lib/machine/test_pc.h"

namespace {
constexpr int64_t MS = 1'000'000;
constexpr int64_t SECOND = 1'000 * MS;

}  // namespace

TEST(Sound, ToneProgramsCounterTwoAndSilencesTheSpeaker)
{
    TestPc pc;
    pc.machine->take_tones();
    const int speaker_before = pc.machine->in8(0x61) & 0x03;
    const int64_t start = pc.now_ns();
    sound_tone(500, 50);
    const auto tones = pc.machine->take_tones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].frequency_hz, (1193182u + 2662 / 2) / 2662);  // divisor 0A66h
    EXPECT_EQ(tones[0].duration_ms, 50u);
    EXPECT_EQ(pc.now_ns() - start, 50 * MS);  // 2,801 counts a unit, 1 ms each
    EXPECT_EQ(pc.machine->in8(0x61) & 0x03, speaker_before);

    sound_tone(2000, 2);
    sound_tone(500, 2);
    const auto pair = pc.machine->take_tones();
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0].frequency_hz, 1193182u / 665);  // 1,331,000 / 2000 = 665
    EXPECT_EQ(pair[1].duration_ms, 2u);
}

TEST(Sound, NoDivisorForFrequencyZero)
{
    TestPc pc;
    const int64_t start = pc.now_ns();
    sound_tone(0, 3);
    EXPECT_TRUE(pc.machine->take_tones().empty());
    EXPECT_EQ(pc.now_ns() - start, 3 * MS);
}

TEST(Sound, DosBeepRingsTheBellWithoutPrinting)
{
    TestPc pc;
    pc.fill_pattern();
    pc.machine->take_tones();
    dos_beep();
    EXPECT_EQ(pc.machine->take_tones().size(), 1u);
    for (int c = 0; c < 80; ++c) ASSERT_EQ(pc.cell(0, c), TestPc::pattern(0, c));
}

TEST(Timing, ReadTicksFollowsTheBiosCount)
{
    TestPc pc;
    pc.set_bios_ticks(0x0001FFFF);
    const uint32_t now = read_ticks();
    EXPECT_EQ(now, pc.bios_ticks());
    EXPECT_GE(now, 0x0001FFFFu);
    pc.advance_ns(SECOND);
    const uint32_t later = read_ticks();  // 18.2 ticks a second, a carry into the high word
    EXPECT_GE(later, now + 18);
    EXPECT_LE(later, now + 19);
}

namespace {

// A DOS clock that moves on by `step` hundredths at every reading, from a given time.
struct SteppingDosClock {
    int hour, minute, second, hundredths, step;
    int readings = 0;

    void install(TestPc& pc)
    {
        pc.hook_interrupt(0x21, [this, &pc](pc::Registers& r, pc::FarAddress previous) {
            if (r.ah() != 0x2C) {
                pc.machine->call_handler(previous, r);
                return;
            }
            if (readings++ > 0) advance();
            r.set_ch(uint8_t(hour));
            r.set_cl(uint8_t(minute));
            r.set_dh(uint8_t(second));
            r.set_dl(uint8_t(hundredths));
        });
    }
    void advance()
    {
        hundredths += step;
        if (hundredths >= 100) hundredths -= 100, ++second;
        if (second >= 60) second -= 60, ++minute;
        if (minute >= 60) minute -= 60, ++hour;
        if (hour >= 24) hour = 0;
    }
    int64_t now() const { return ((hour * 60 + minute) * 60 + second) * 100 + hundredths; }
};

}  // namespace

TEST(Timing, DelayDosTimeTargetsAndCarries)
{
    // clang-format off
    const struct {
        int hour, minute, second, hundredths;  // start
        int wait_m, wait_s, wait_h;
        int64_t target;  // hundredths of the day; -1: ends at the first comparison
    } cases[] = {
        {10, 5, 59, 95, 0, 0, 10, ((10 * 60 + 6) * 60 + 0) * 100 + 5},
        {12, 0, 0, 50, 0, 0, 66, ((12 * 60 + 0) * 60 + 1) * 100 + 16},
        {10, 59, 30, 0, 0, 45, 0, ((11 * 60 + 0) * 60 + 15) * 100},
        {8, 20, 0, 0, 1, 0, 0, ((8 * 60 + 21) * 60 + 0) * 100},
        {9, 59, 59, 99, 59, 59, 99, ((11 * 60 + 0) * 60 + 0) * 100 - 100 + 98},  // 10:59:59.98
        {23, 59, 59, 0, 30, 0, 0, -1},  // past midnight: the current time already exceeds it
    };
    // clang-format on
    for (const auto& c : cases) {
        TestPc pc;
        SteppingDosClock clock{c.hour, c.minute, c.second, c.hundredths, 5};
        clock.install(pc);
        delay_dos_time(c.wait_m, c.wait_s, c.wait_h);
        if (c.target < 0) {
            EXPECT_EQ(clock.readings, 2) << c.hour << ":" << c.minute;
        } else {
            EXPECT_GE(clock.now(), c.target) << c.hour << ":" << c.minute;      // at or past
            EXPECT_LT(clock.now() - 5, c.target) << c.hour << ":" << c.minute;  // the first such reading
        }
    }
}

TEST(Timing, DelayDosTimeEndsWhereTheClockGoesOverMidnightShortOfItsTarget)
{
    // 23:59:59.30 + 66 targets 23:59:59.96; a clock in steps of 5 reads .95 and then 00:00:00.00.
    TestPc pc;
    SteppingDosClock clock{23, 59, 59, 30, 5};
    clock.install(pc);
    delay_dos_time(0, 0, 66);
    EXPECT_EQ(clock.now(), 0);
    EXPECT_EQ(clock.readings, 15);
}

TEST(Timing, DelayDosTimeOnThePcClock)
{
    TestPc pc;
    const int64_t start = pc.now_ns();
    delay_dos_time(0, 0, 66);
    const int64_t waited = pc.now_ns() - start;
    EXPECT_GE(waited, 600 * MS);
    EXPECT_LE(waited, 780 * MS);
}

TEST(Timing, TicksSinceLast)
{
    TestPc pc;
    const uint32_t first = ticks_since_last();
    EXPECT_EQ(first, pc.bios_ticks());
    pc.advance_ns(10 * SECOND);
    const uint32_t interval = ticks_since_last();
    EXPECT_GE(interval, 182u);
    EXPECT_LE(interval, 183u);
    EXPECT_EQ(last_tick_interval(), interval);

    pc.memory().poke8(0x40, 0x70, 1);
    pc.set_bios_ticks(pc.bios_ticks() - 1000);  // as if the count restarted
    const uint32_t across = ticks_since_last();
    EXPECT_GE(across, TICKS_PER_DAY - 1000);
    EXPECT_LE(across, TICKS_PER_DAY - 999);
}
