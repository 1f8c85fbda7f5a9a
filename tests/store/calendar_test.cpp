#include "store/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace store {
namespace {

TEST(CalendarTest, Conversions) {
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

TEST(CalendarTest, SplitAndComposeCarryFieldsOutOfRange) {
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

}  // namespace
}  // namespace store
