#pragma once
// The PC's one clock. Time is nanoseconds of local wall time since 1970-01-01 00:00:00 of the
// local calendar: no time zone, it is the wall clock the PC shows.
//
//  real:     starts at the host's local time (or at a given moment) and then runs at the host's
//            pace (monotonic, so a time-zone or daylight-saving change never makes it jump).
//  virtual_: starts at a given moment (1994-03-17 12:00:00 when none is given) and moves only
//            with advance_to / advance_by.
#include <cstdint>
#include <optional>

#include "pc/machine_config.h"

namespace pc {

inline constexpr int64_t NS_PER_SECOND = 1'000'000'000;
inline constexpr int64_t NS_PER_DAY = 86'400 * NS_PER_SECOND;

// 1994-03-17 12:00:00, the virtual clock's start when none is given.
inline constexpr int64_t DEFAULT_VIRTUAL_START_SECONDS = 763'905'600;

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

class TimeSource {
public:
    enum class Kind { real, virtual_ };

    explicit TimeSource(const TimeConfig& config);
    static TimeSource make_virtual(int64_t start_local_seconds = DEFAULT_VIRTUAL_START_SECONDS);

    Kind kind() const { return kind_; }
    bool is_virtual() const { return kind_ == Kind::virtual_; }

    int64_t now_ns() const;
    // Whether the clock surely reads less than `ns`, at a fraction of now_ns's cost where it is
    // far off: a real clock asks the host's coarse clock, which is never ahead of the precise
    // one and lags it by less than a few of its own ticks (false near `ns`: ask now_ns).
    bool surely_before(int64_t ns) const;
    LocalTime now() const { return split_time(now_ns()); }

    // Virtual time only (ignored by a real clock): never moves backwards.
    void advance_to(int64_t ns);
    void advance_by(int64_t ns);

    // Wait until `ns`: a virtual clock jumps there, a real one sleeps (nanosleep) until then.
    void sleep_until(int64_t ns);

    // From now on the clock moves only when told, as a virtual one does: a copy of the PC that
    // runs ahead of the host (pc/look_ahead.h) must not wait for the world.
    void freeze();

    // While one lives, the clock reads `ns` (a tick run late, at its own time), moved on only by
    // a sleep_until beyond it.
    class Pin {
    public:
        Pin(TimeSource& time, int64_t ns) : time_(time), saved_(time.pinned_ns_) { time.pinned_ns_ = ns; }
        ~Pin() { time_.pinned_ns_ = saved_; }
        Pin(const Pin&) = delete;
        Pin& operator=(const Pin&) = delete;

    private:
        TimeSource& time_;
        std::optional<int64_t> saved_;
    };

private:
    TimeSource(Kind kind, int64_t start_ns);

    Kind kind_;
    int64_t start_ns_;                  // PC time at construction
    int64_t host_start_ns_;             // host monotonic clock at construction (real)
    int64_t virtual_ns_;                // current time (virtual)
    std::optional<int64_t> pinned_ns_;  // what now_ns reads while a Pin lives
};

}  // namespace pc
