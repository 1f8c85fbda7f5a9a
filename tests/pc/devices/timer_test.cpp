#include "pc/devices/timer.h"

#include <gtest/gtest.h>

#include "pc/port_bus.h"
#include "pc/time_source.h"
#include "support/test_pc.h"

namespace pc {
namespace {

constexpr int64_t MS = 1'000'000;

struct TimerTest : ::testing::Test {
    TimeSource time = test_support::virtual_time(store::compose_time(2024, 3, 5, 12, 0, 0));
    Timer timer{time};
    PortBus ports;
    void SetUp() override { timer.attach(ports); }

    void program_counter2(uint16_t divisor) {
        ports.out8(0x43, 0xB6);  // counter 2, lobyte/hibyte, mode 3, binary
        ports.out8(0x42, uint8_t(divisor));
        ports.out8(0x42, uint8_t(divisor >> 8));
    }
};

TEST_F(TimerTest, ToneFromCounter2AndTheSpeakerGate) {
    program_counter2(0x0A66);
    uint8_t kept = ports.in8(0x61);
    ports.out8(0x61, kept | 3);
    EXPECT_TRUE(timer.speaker_on());
    time.advance_by(50 * MS);
    ports.out8(0x61, kept);
    std::vector<Tone> tones = timer.take_tones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].frequency_hz, 448u);
    EXPECT_EQ(tones[0].duration_ms, 50u);
    EXPECT_TRUE(timer.take_tones().empty());
}

TEST_F(TimerTest, OnlyGateAndDataTogetherSound) {
    program_counter2(1000);
    ports.out8(0x61, 0x01);  // gate alone
    time.advance_by(10 * MS);
    ports.out8(0x61, 0x02);  // data alone
    time.advance_by(10 * MS);
    ports.out8(0x61, 0x00);
    EXPECT_TRUE(timer.take_tones().empty());
}

TEST_F(TimerTest, NewDivisorWhileSoundingStartsANewTone) {
    program_counter2(1193);
    ports.out8(0x61, 0x03);
    time.advance_by(2 * MS + 400'000);
    program_counter2(2386);
    time.advance_by(3 * MS + 600'000);
    ports.out8(0x61, 0x00);
    std::vector<Tone> tones = timer.take_tones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequency_hz, 1000u);
    EXPECT_EQ(tones[0].duration_ms, 2u);
    EXPECT_EQ(tones[1].frequency_hz, 500u);
    EXPECT_EQ(tones[1].duration_ms, 4u);
}

TEST_F(TimerTest, Port61ReadsBackItsBitsWithRefreshAndCounter2Output) {
    program_counter2(1193);  // 1 kHz square wave
    ports.out8(0x61, 0x0F | 0xC0);
    uint8_t first = ports.in8(0x61);
    EXPECT_EQ(first & 0xCF, 0x0F);
    EXPECT_NE(ports.in8(0x61) & 0x10, first & 0x10);  // refresh toggles even in frozen time
    time.advance_by(100'000);                         // early in the period: output high
    EXPECT_EQ(ports.in8(0x61) & 0x20, 0x20);
    time.advance_by(500'000);  // second half: low
    EXPECT_EQ(ports.in8(0x61) & 0x20, 0x00);
    ports.out8(0x61, 0x00);  // gate low: output high
    EXPECT_EQ(ports.in8(0x61) & 0x20, 0x20);
}

TEST_F(TimerTest, CounterLatchReadsOneConsistentCount) {
    ports.out8(0x43, 0x34);  // counter 0, lobyte/hibyte, mode 2
    ports.out8(0x40, 0x00);
    ports.out8(0x40, 0x10);      // 1000h
    time.advance_by(1'000'000);  // 1193 input clocks
    ports.out8(0x43, 0x00);      // latch counter 0
    time.advance_by(1'000'000);  // the latch does not move
    uint16_t count = uint16_t(ports.in8(0x40) | ports.in8(0x40) << 8);
    EXPECT_EQ(count, 0x1000 - 1193);
}

TEST_F(TimerTest, TicksComeEveryPeriodAndAgreeWithTheTimeOfDay) {
    int64_t first = timer.next_tick_ns();
    EXPECT_GT(first, time.now_ns());
    EXPECT_LE(first - time.now_ns(), 54'925'402);
    timer.acknowledge_tick();
    EXPECT_NEAR(double(timer.next_tick_ns() - first), 54'925'401.0, 1.0);
    for (int i = 0; i < 18; ++i) timer.acknowledge_tick();
    EXPECT_EQ(timer.next_tick_after(first), first + (timer.next_tick_ns() - first) / 19);

    int64_t noon = store::compose_time(2024, 3, 5, 12, 0, 0) * store::NS_PER_SECOND;
    EXPECT_EQ(tick_count_of_day(noon), 786'521u);
    EXPECT_EQ(tick_count_of_day(noon - 12 * 3600 * store::NS_PER_SECOND), 0u);
    EXPECT_EQ(tick_count_of_day(noon + 12 * 3600 * store::NS_PER_SECOND - 1), 1'573'042u);
}

TEST_F(TimerTest, ReprogrammedCounter0ChangesTheTickRate) {
    ports.out8(0x43, 0x36);
    ports.out8(0x40, uint8_t(1193));
    ports.out8(0x40, uint8_t(1193 >> 8));
    int64_t start = time.now_ns();
    EXPECT_EQ(timer.next_tick_ns() - start, 999'848);  // 1193 / 1,193,182 s
}

}  // namespace
}  // namespace pc
