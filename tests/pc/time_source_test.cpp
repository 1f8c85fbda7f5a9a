#include "pc/time_source.h"

#include <gtest/gtest.h>

#include <ctime>

namespace pc {
namespace {

TEST(TimeSourceTest, VirtualTimeMovesOnlyWhenTold) {
    TimeSource time(TimeConfig{TimeConfig::Kind::virtual_, std::nullopt});
    store::LocalTime start = time.now();
    EXPECT_EQ((std::vector<int>{start.year, start.month, start.day, start.hour, start.minute}),
              (std::vector<int>{1994, 3, 17, 12, 0}));
    int64_t t0 = time.now_ns();
    EXPECT_EQ(time.now_ns(), t0);
    time.advance_by(1500);
    time.advance_to(t0);  // never backwards
    EXPECT_EQ(time.now_ns(), t0 + 1500);
    time.sleep_until(t0 + store::NS_PER_SECOND);
    EXPECT_EQ(time.now_ns(), t0 + store::NS_PER_SECOND);
}

TEST(TimeSourceTest, RealTimeStartsWhereToldAndRuns) {
    TimeSource given(TimeConfig{TimeConfig::Kind::real, store::compose_time(2001, 9, 8, 7, 6, 5)});
    int64_t t0 = given.now_ns();
    EXPECT_GE(t0, store::compose_time(2001, 9, 8, 7, 6, 5) * store::NS_PER_SECOND);
    given.advance_by(store::NS_PER_DAY);  // a real clock cannot be moved
    given.sleep_until(t0 + 2'000'000);
    EXPECT_GE(given.now_ns(), t0 + 2'000'000);
    EXPECT_LT(given.now_ns(), t0 + store::NS_PER_SECOND);

    TimeSource host(TimeConfig{});
    EXPECT_LT(std::llabs(host.now_ns() - store::host_local_now_ns()), store::NS_PER_SECOND);
    time_t now = ::time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(store::split_time(host.now_ns()).hour, local.tm_hour);
}

// A reset builds the PC again at the old one's whole second; carried on, the new clock reads
// what the old one reads, not up to a second behind it.
TEST(TimeSourceTest, AClockCarriedOnFromAnotherReadsWhatThatOneReads) {
    const int64_t started = store::compose_time(2001, 9, 8, 7, 6, 5) * store::NS_PER_SECOND + 987'654'321;
    TimeSource old_real(TimeConfig{TimeConfig::Kind::real, std::nullopt});
    TimeSource old_virtual(TimeConfig{TimeConfig::Kind::virtual_, std::nullopt});
    old_virtual.advance_to(started);
    for (TimeSource* old : {&old_real, &old_virtual}) {
        SCOPED_TRACE(old->is_virtual() ? "virtual" : "real");
        const TimeSource::Moment moment = old->moment();
        TimeConfig config{old->is_virtual() ? TimeConfig::Kind::virtual_ : TimeConfig::Kind::real,
                          store::floor_div(moment.local_ns, store::NS_PER_SECOND)};
        TimeSource again(config);
        again.carry_on_from(moment);
        const int64_t before = old->now_ns();
        const int64_t read = again.now_ns();
        const int64_t after = old->now_ns();
        EXPECT_GE(read, before);
        EXPECT_LE(read, after);
    }
}

// The cheap check of a due tick must never say "not yet" once the moment has come.
TEST(TimeSourceTest, SurelyBeforeNeverHoldsAtOrPastTheMoment) {
    TimeSource host(TimeConfig{});
    for (int k = 0; k < 1000; ++k) {
        const int64_t now = host.now_ns();
        EXPECT_FALSE(host.surely_before(now));
        EXPECT_FALSE(host.surely_before(now - store::NS_PER_SECOND));
    }
    // Far off, the coarse clock knows, where the host has one fine enough to serve.
    timespec resolution{};
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &resolution) == 0 && resolution.tv_sec == 0 &&
        resolution.tv_nsec <= 20'000'000) {
        EXPECT_TRUE(host.surely_before(host.now_ns() + store::NS_PER_SECOND));
    }

    TimeSource virtual_time(TimeConfig{TimeConfig::Kind::virtual_, std::nullopt});
    const int64_t t0 = virtual_time.now_ns();
    EXPECT_TRUE(virtual_time.surely_before(t0 + 1));
    EXPECT_FALSE(virtual_time.surely_before(t0));
    {
        TimeSource::Pin pin(virtual_time, t0 + 10);
        EXPECT_FALSE(virtual_time.surely_before(t0 + 10));
        EXPECT_TRUE(virtual_time.surely_before(t0 + 11));
    }
}

}  // namespace
}  // namespace pc
