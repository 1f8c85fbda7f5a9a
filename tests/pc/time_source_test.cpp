#include "pc/time_source.h"

#include <gtest/gtest.h>

#include <ctime>

namespace pc {
namespace {

TEST(TimeSourceTest, CalendarConversions) {
    struct Case {
        int year, month, day, day_of_week;
        int64_t days;
    };
    const Case cases[] = {
        {1970, 1, 1, 4, 0},      {1969, 12, 31, 3, -1},  {1994, 3, 17, 4, 8841},
        {2000, 2, 29, 2, 11016}, {2024, 3, 5, 2, 19787}, {2100, 3, 1, 1, 47541},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(days_from_civil(c.year, c.month, c.day), c.days);
        int y, m, d;
        civil_from_days(c.days, y, m, d);
        EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{c.year, c.month, c.day}));
        EXPECT_EQ(day_of_week(c.days), c.day_of_week);
    }
    EXPECT_EQ(days_in_month(1900, 2), 28);
    EXPECT_EQ(days_in_month(2000, 2), 29);
    EXPECT_EQ(days_in_month(2024, 12), 31);
}

TEST(TimeSourceTest, SplitAndComposeCarryFieldsOutOfRange) {
    LocalTime t = split_time(compose_time(2023, 2, 31, 23, 59, 75) * NS_PER_SECOND + 5);
    EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.day_of_week}),
              (std::vector<int>{2023, 3, 4, 0, 0, 15, 6}));
    EXPECT_EQ(t.nanosecond, 5);
    EXPECT_EQ(compose_time(2024, 13, 1, 0, 0, 0), compose_time(2025, 1, 1, 0, 0, 0));
    EXPECT_EQ(compose_time(2024, 0, 1, 0, 0, 0), compose_time(2023, 12, 1, 0, 0, 0));
    // The ends of the range split like any other moment.
    LocalTime first = split_time(INT64_MIN);
    EXPECT_EQ((std::vector<int>{first.year, first.month, first.day, first.hour}),
              (std::vector<int>{1677, 9, 21, 0}));
    EXPECT_EQ(split_time(INT64_MAX).year, 2262);
}

TEST(TimeSourceTest, VirtualTimeMovesOnlyWhenTold) {
    TimeSource time(TimeConfig{TimeConfig::Kind::virtual_, std::nullopt});
    LocalTime start = time.now();
    EXPECT_EQ((std::vector<int>{start.year, start.month, start.day, start.hour, start.minute}),
              (std::vector<int>{1994, 3, 17, 12, 0}));
    int64_t t0 = time.now_ns();
    EXPECT_EQ(time.now_ns(), t0);
    time.advance_by(1500);
    time.advance_to(t0);  // never backwards
    EXPECT_EQ(time.now_ns(), t0 + 1500);
    time.sleep_until(t0 + NS_PER_SECOND);
    EXPECT_EQ(time.now_ns(), t0 + NS_PER_SECOND);
}

TEST(TimeSourceTest, RealTimeStartsWhereToldAndRuns) {
    TimeSource given(TimeConfig{TimeConfig::Kind::real, compose_time(2001, 9, 8, 7, 6, 5)});
    int64_t t0 = given.now_ns();
    EXPECT_GE(t0, compose_time(2001, 9, 8, 7, 6, 5) * NS_PER_SECOND);
    given.advance_by(NS_PER_DAY);  // a real clock cannot be moved
    given.sleep_until(t0 + 2'000'000);
    EXPECT_GE(given.now_ns(), t0 + 2'000'000);
    EXPECT_LT(given.now_ns(), t0 + NS_PER_SECOND);

    TimeSource host(TimeConfig{});
    EXPECT_LT(std::llabs(host.now_ns() - host_local_now_ns()), NS_PER_SECOND);
    time_t now = ::time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(split_time(host.now_ns()).hour, local.tm_hour);
}

// The cheap check of a due tick must never say "not yet" once the moment has come.
TEST(TimeSourceTest, SurelyBeforeNeverHoldsAtOrPastTheMoment) {
    TimeSource host(TimeConfig{});
    for (int k = 0; k < 1000; ++k) {
        const int64_t now = host.now_ns();
        EXPECT_FALSE(host.surely_before(now));
        EXPECT_FALSE(host.surely_before(now - NS_PER_SECOND));
    }
    EXPECT_TRUE(host.surely_before(host.now_ns() + NS_PER_SECOND));  // far off: the coarse clock knows

    TimeSource virtual_time = TimeSource::make_virtual();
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
