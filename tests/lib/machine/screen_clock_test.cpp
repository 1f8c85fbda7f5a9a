#include "lib/machine/screen_clock.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/devices/timer.h"
#include "tests/lib/machine/test_pc.h"

namespace {

// Lets exactly one timer tick happen.
void one_tick(TestPc& pc)
{
    pc.machine->time().advance_to(pc.machine->timer().next_tick_ns());
    pc.machine->deliver_due_ticks();
}

// The tick count becomes `ticks` with the next tick, as the BIOS counts it.
void tick_to(TestPc& pc, uint32_t ticks)
{
    pc.set_bios_ticks(ticks == 0 ? TICKS_PER_DAY - 1 : ticks - 1);
    one_tick(pc);
    ASSERT_EQ(pc.bios_ticks(), ticks);
}

std::string clock_text(TestPc& pc, int row = 1, int col = 70)
{
    std::string text;
    for (int i = 0; i < 8; ++i) text += char(pc.cell(row, col + i) & 0xFF);
    return text;
}

}  // namespace

TEST(ScreenClock, TwoDigits)
{
    EXPECT_EQ(to_two_digits(0), '0' | '0' << 8);
    EXPECT_EQ(to_two_digits(7), '0' | '7' << 8);
    EXPECT_EQ(to_two_digits(59), '5' | '9' << 8);
}

TEST(ScreenClock, TimeFromTheTickCount)
{
    const struct {
        uint32_t ticks;
        const char* text;
        // clang-format off
    } cases[] = {
        {0, "00:00:00"},      {17, "00:00:00"},     {18, "00:00:01"},     {1091, "00:00:59"},
        {1080, "00:00:59"},   {1092, "00:01:00"},   {2184, "00:02:00"},   {65519, "00:59:59"},
        {65520, "00:59:59"},  {65543, "00:59:59"},  {65544, "01:00:00"},  {131088, "02:00:00"},
        {786528, "12:00:00"}, {1573039, "23:59:59"},
    };
    // clang-format on
    TestPc pc;
    clock_on(1, 70, 0x1F);
    for (const auto& c : cases) {
        tick_to(pc, c.ticks);
        EXPECT_EQ(clock_text(pc), c.text) << c.ticks;
    }
    clock_off();
}

TEST(ScreenClock, HoursAndMinutesChangeOnTheirTickCounts)
{
    TestPc pc;
    clock_on(0, 0, 0x07);
    for (uint32_t hour = 0; hour < 24; ++hour) {
        tick_to(pc, hour * 65544);
        EXPECT_EQ(clock_text(pc, 0, 0).substr(0, 2),
                  std::string(1, char('0' + hour / 10)) + char('0' + hour % 10));
        if (hour > 0) {
            tick_to(pc, hour * 65544 - 1);
            EXPECT_EQ(clock_text(pc, 0, 0).substr(3), "59:59") << hour;
        }
    }
    for (uint32_t minute = 1; minute < 60; ++minute) {
        tick_to(pc, 65544 + minute * 1092);
        EXPECT_EQ(clock_text(pc, 0, 0),
                  "01:" + std::string(1, char('0' + minute / 10)) + char('0' + minute % 10) + ":00");
        tick_to(pc, 65544 + minute * 1092 - 1);
        EXPECT_EQ(clock_text(pc, 0, 0).substr(6), "59");
    }
    clock_off();
}

TEST(ScreenClock, OnAndOffLeaveTheScreenAsItWas)
{
    TestPc pc;
    pc.fill_pattern();
    const pc::FarAddress timer_vector = pc.vector(0x08);
    clock_on(1, 70, 0x4E);
    EXPECT_NE(pc.vector(0x08), timer_vector);
    EXPECT_EQ(previous_timer_handler.segment, timer_vector.segment);
    EXPECT_EQ(previous_timer_handler.offset, timer_vector.offset);
    EXPECT_EQ(pc.cell(1, 70), TestPc::pattern(1, 70)) << "nothing is drawn before the next tick";

    one_tick(pc);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pc.cell(1, 70 + i) >> 8, 0x4E) << "cell " << i;  // colons too
    EXPECT_EQ(pc.cell(1, 72) & 0xFF, ':');
    EXPECT_EQ(pc.cell(1, 75) & 0xFF, ':');
    EXPECT_EQ(pc.cell(1, 69), TestPc::pattern(1, 69));
    EXPECT_EQ(pc.cell(1, 78), TestPc::pattern(1, 78));

    clock_off();
    EXPECT_EQ(pc.vector(0x08), timer_vector);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pc.cell(1, 70 + i), TestPc::pattern(1, 70 + i));
    one_tick(pc);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pc.cell(1, 70 + i), TestPc::pattern(1, 70 + i));
}

TEST(ScreenClock, RepaintsOverTextAndRestoresWhatLayUnder)
{
    TestPc pc;
    pc.fill_pattern();
    clock_on(1, 70, 0x07);
    one_tick(pc);
    put_text_attr(1, 68, 0x70, "overwritten!");
    EXPECT_EQ(pc.cell(1, 70), 0x7065);
    const uint32_t before = pc.bios_ticks();
    one_tick(pc);
    EXPECT_EQ(pc.bios_ticks(), before + 1) << "the BIOS still counts through the chain";
    EXPECT_EQ(pc.cell(1, 72), 0x0700 | ':');
    EXPECT_EQ(pc.cell(1, 69), 0x7076);  // beside the clock the text stays
    clock_off();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pc.cell(1, 70 + i), TestPc::pattern(1, 70 + i));
}

TEST(ScreenClock, RunsOnItsOwnWhileTheProgramWaits)
{
    TestPc pc({}, at_time(1994, 3, 17, 9, 30, 0));
    clock_on(1, 70, 0x07);
    pc.frontend.queue_pause(5'000'000'000);
    pc.frontend.queue_key(0x1C0D);
    wait_any_key();
    const std::string shown = clock_text(pc);
    EXPECT_EQ(shown.substr(0, 3), "09:");
    EXPECT_EQ(shown.substr(5, 1), ":");
    pc.frontend.queue_pause(2'000'000'000);
    pc.frontend.queue_key(0x1C0D);
    wait_any_key();
    EXPECT_NE(clock_text(pc), shown);
    clock_off();
}
