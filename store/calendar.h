#pragma once
// The calendar of local wall time: nanoseconds since 1970-01-01 00:00:00 of the local calendar,
// no time zone, split into dates and times of the proleptic Gregorian calendar and back.
#include <cstdint>

namespace store {

inline constexpr int64_t NS_PER_SECOND = 1'000'000'000;
inline constexpr int64_t NS_PER_DAY = 86'400 * NS_PER_SECOND;

// A moment split into the local calendar.
struct LocalTime {
    int year = 1970;  // full year
    int month = 1;    // 1-12
    int day = 1;      // 1-31
    int hour = 0, minute = 0, second = 0;
    int64_t nanosecond = 0;
    int day_of_week = 4;  // 0 = Sunday ... 6 = Saturday (1970-01-01 was a Thursday)
};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t days_from_civil(int year, int month, int day);
void civil_from_days(int64_t days, int& year, int& month, int& day);
int day_of_week(int64_t days);  // 0 = Sunday
bool is_leap_year(int year);
int days_in_month(int year, int month);

LocalTime split_time(int64_t local_ns);
// Seconds since 1970 of a local date and time; fields out of range are carried (second 75 is
// a minute and 15 seconds, 31 February is 3 March), as mktime normalises.
int64_t compose_time(int year, int month, int day, int hour, int minute, int second);

// The host's local wall time now, in the same units.
int64_t host_local_now_ns();

// Division rounding towards minus infinity, so that moments before 1970 split like the others.
int64_t floor_div(int64_t a, int64_t b);

}  // namespace store
