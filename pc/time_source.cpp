#include "pc/time_source.h"

#include <cerrno>
#include <ctime>

namespace pc {

namespace {

int64_t host_monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * NS_PER_SECOND + ts.tv_nsec;
}

// The margin for the host's coarse clock: four of its ticks (the kernel's timer period).
int64_t coarse_margin_ns() {
    timespec resolution{};
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &resolution) != 0) return -1;
    const int64_t tick = int64_t(resolution.tv_sec) * NS_PER_SECOND + resolution.tv_nsec;
    return tick > 0 && tick <= 20'000'000 ? 4 * tick : -1;  // a coarse clock coarser than that serves not
}

}  // namespace

int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The civil-calendar conversions of H. Hinnant's date algorithms (public domain).
int64_t days_from_civil(int year, int month, int day) {
    int64_t y = int64_t(year) - (month <= 2 ? 1 : 0);
    int64_t era = floor_div(y, 400);
    int64_t yoe = y - era * 400;
    int64_t mp = (month + 9) % 12;
    int64_t doy = (153 * mp + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t days, int& year, int& month, int& day) {
    days += 719468;
    int64_t era = floor_div(days, 146097);
    int64_t doe = days - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

int day_of_week(int64_t days) {
    // 1970-01-01 was a Thursday.
    return int(((days % 7) + 7 + 4) % 7);
}

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year)) return 29;
    return DAYS[(month - 1) % 12];
}

LocalTime split_time(int64_t local_ns) {
    LocalTime t;
    int64_t days = floor_div(local_ns, NS_PER_DAY);
    // From the remainder, not from days * NS_PER_DAY, which leaves the range near its ends.
    int64_t within = local_ns % NS_PER_DAY;
    if (within < 0) within += NS_PER_DAY;
    civil_from_days(days, t.year, t.month, t.day);
    int64_t seconds = within / NS_PER_SECOND;
    t.nanosecond = within % NS_PER_SECOND;
    t.hour = int(seconds / 3600);
    t.minute = int(seconds / 60 % 60);
    t.second = int(seconds % 60);
    t.day_of_week = day_of_week(days);
    return t;
}

int64_t compose_time(int year, int month, int day, int hour, int minute, int second) {
    // Months out of range carry into years; days, hours, minutes and seconds simply add up.
    int64_t m = int64_t(month) - 1;
    int64_t y = int64_t(year) + floor_div(m, 12);
    m -= floor_div(m, 12) * 12;
    int64_t days = days_from_civil(int(y), int(m + 1), 1) + day - 1;
    return days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
}

int64_t host_local_now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t seconds = ts.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    return (int64_t(seconds) + local.tm_gmtoff) * NS_PER_SECOND + ts.tv_nsec;
}

TimeSource::TimeSource(Kind kind, int64_t start_ns)
    : kind_(kind), start_ns_(start_ns), host_start_ns_(host_monotonic_ns()), virtual_ns_(start_ns) {}

TimeSource::TimeSource(const TimeConfig& config)
    : TimeSource(config.kind == TimeConfig::Kind::virtual_ ? Kind::virtual_ : Kind::real,
                 config.start_local_seconds ? *config.start_local_seconds * NS_PER_SECOND
                                            : (config.kind == TimeConfig::Kind::virtual_
                                                   ? DEFAULT_VIRTUAL_START_SECONDS * NS_PER_SECOND
                                                   : host_local_now_ns())) {}

TimeSource TimeSource::make_virtual(int64_t start_local_seconds) {
    return TimeSource(Kind::virtual_, start_local_seconds * NS_PER_SECOND);
}

int64_t TimeSource::now_ns() const {
    if (pinned_ns_) return *pinned_ns_;
    if (kind_ == Kind::virtual_) return virtual_ns_;
    return start_ns_ + (host_monotonic_ns() - host_start_ns_);
}

bool TimeSource::surely_before(int64_t ns) const {
    if (pinned_ns_ || kind_ == Kind::virtual_) return now_ns() < ns;
    static const int64_t margin = coarse_margin_ns();
    if (margin < 0) return false;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    const int64_t coarse = int64_t(ts.tv_sec) * NS_PER_SECOND + ts.tv_nsec;
    return start_ns_ + (coarse - host_start_ns_) + margin < ns;
}

void TimeSource::advance_to(int64_t ns) {
    if (kind_ == Kind::virtual_ && ns > virtual_ns_) virtual_ns_ = ns;
}

void TimeSource::advance_by(int64_t ns) {
    if (ns > 0) advance_to(virtual_ns_ + ns);
}

void TimeSource::freeze() {
    if (kind_ == Kind::real) virtual_ns_ = start_ns_ + (host_monotonic_ns() - host_start_ns_);
    kind_ = Kind::virtual_;
}

void TimeSource::sleep_until(int64_t ns) {
    // A wait inside a tick run late moves that tick's moment on, so that the wait ends.
    if (pinned_ns_ && ns > *pinned_ns_) pinned_ns_ = ns;
    if (kind_ == Kind::virtual_) {
        advance_to(ns);
        return;
    }
    int64_t host_target = host_start_ns_ + (ns - start_ns_);
    timespec target{time_t(host_target / NS_PER_SECOND), long(host_target % NS_PER_SECOND)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {}
}

}  // namespace pc
