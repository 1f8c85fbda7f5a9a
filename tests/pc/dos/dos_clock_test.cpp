// The DOS date and time (INT 21h 2Ah, 2Ch) and the CLOCK$ device, with virtual time.
#include "dos_test_fixture.h"
#include "pc/devices/timer.h"
#include "support/scripted_frontend.h"

namespace {

using dos_test::DosTest;

struct Date {
    int year, month, day, weekday;
    bool operator==(const Date&) const = default;
};

void PrintTo(const Date& d, std::ostream* os) {
    *os << d.year << "-" << d.month << "-" << d.day << " weekday " << d.weekday;
}

class DosClock : public DosTest {
protected:
    void start_at(int year, int month, int day, int hour, int minute, int second) {
        config_.time.start_local_seconds = store::compose_time(year, month, day, hour, minute, second);
        boot();
    }
    Date date() {
        pc::Registers r = dos(0x2A00);
        return {r.cx, r.dh(), r.dl(), r.al()};
    }
    // The time as hundredths of the day.
    int time() {
        pc::Registers r = dos(0x2C00);
        EXPECT_LT(r.ch(), 24);
        EXPECT_LT(r.cl(), 60);
        EXPECT_LT(r.dh(), 60);
        EXPECT_LT(r.dl(), 100);
        return ((r.ch() * 60 + r.cl()) * 60 + r.dh()) * 100 + r.dl();
    }
    void next_tick() {
        m().time().advance_to(m().timer().next_tick_ns());
        m().deliver_due_ticks();
    }
    uint8_t midnight_flag() { return m().memory().read8(0x470); }
};

TEST_F(DosClock, DateAndTimeOfTheTimeSource) {
    start_at(1994, 3, 17, 14, 25, 31);
    EXPECT_EQ(date(), (Date{1994, 3, 17, 4}));  // a Thursday
    int t = time();
    EXPECT_NEAR(t, ((14 * 60 + 25) * 60 + 31) * 100, 6);
}

TEST_F(DosClock, TimeStepsWithTheTicks) {
    start_at(1994, 3, 17, 8, 0, 0);
    int previous = time();
    int fives = 0, sixes = 0;
    for (int i = 0; i < 40; ++i) {
        next_tick();
        int now = time();
        int step = now - previous;
        EXPECT_TRUE(step == 5 || step == 6) << "step " << step << " at tick " << i;
        (step == 5 ? fives : sixes)++;
        previous = now;
    }
    // 18.2065 ticks a second: about half the steps are of each size.
    EXPECT_GT(fives, 10);
    EXPECT_GT(sixes, 10);
    // Without a tick the time stands still.
    EXPECT_EQ(time(), previous);
}

TEST_F(DosClock, RepeatedReadsWithinATickLetThePcSleep) {
    start_at(1994, 3, 17, 8, 0, 0);
    test_support::ScriptedFrontend frontend;
    m().set_frontend(&frontend);
    int first = time();
    int reads = 0;
    while (time() == first && reads < 100) ++reads;
    EXPECT_LT(reads, 5) << "a busy wait on the time moves on to the next tick";
    EXPECT_GE(frontend.sleeps(), 1u);
    m().set_frontend(nullptr);
}

TEST_F(DosClock, DateRollsAtMidnight) {
    start_at(1994, 3, 17, 23, 59, 59);
    EXPECT_EQ(date(), (Date{1994, 3, 17, 4}));
    m().time().advance_by(2 * store::NS_PER_SECOND);
    m().deliver_due_ticks();
    EXPECT_EQ(date(), (Date{1994, 3, 18, 5}));
    EXPECT_LT(time(), 200);
    EXPECT_EQ(midnight_flag(), 0) << "reading the clock takes the midnight flag";

    start_at(1999, 12, 31, 23, 59, 59);
    m().time().advance_by(2 * store::NS_PER_SECOND);
    EXPECT_LT(time(), 200);
    EXPECT_EQ(date(), (Date{2000, 1, 1, 6}));
}

TEST_F(DosClock, DateAgreesWithTheTicksAroundMidnight) {
    start_at(1994, 3, 17, 23, 59, 59);
    // Time has passed midnight but the tick that wraps the count has not been delivered: the
    // date still goes with the time of day DOS reports.
    m().set_interrupt_flag(false);
    m().time().advance_by(2 * store::NS_PER_SECOND);
    pc::Registers regs;
    regs.ax = 0x2C00;
    m().interrupt(0x21, regs);
    int hour = regs.ch();
    regs.ax = 0x2A00;
    m().interrupt(0x21, regs);
    if (hour == 23) EXPECT_EQ(regs.dl(), 17);
    else EXPECT_EQ(regs.dl(), 18);
    m().set_interrupt_flag(true);
    EXPECT_EQ(date(), (Date{1994, 3, 18, 5}));
}

TEST_F(DosClock, ClockDeviceRecord) {
    start_at(1994, 3, 17, 14, 25, 31);
    pc::Registers r = dos_name(0x3D00, "CLOCK$");
    ASSERT_FALSE(r.carry());
    std::string record = read(r.ax, 6);
    ASSERT_EQ(record.size(), 6u);
    EXPECT_EQ(uint8_t(record[0]) | uint8_t(record[1]) << 8, 5189);                 // days since 1980
    EXPECT_EQ(uint8_t(record[2]), 25);                                             // minutes
    EXPECT_EQ(uint8_t(record[3]), 14);                                             // hours
    EXPECT_LE(std::abs(uint8_t(record[5]) * 100 + uint8_t(record[4]) - 3100), 6);  // s, 1/100
}

}  // namespace
