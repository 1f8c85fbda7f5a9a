#include "pc/time_source.h"

#include <cerrno>
#include <ctime>

namespace pc {

namespace {

int64_t host_monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * store::NS_PER_SECOND + ts.tv_nsec;
}

// The margin for the host's coarse clock: four of its ticks (the kernel's timer period).
int64_t coarse_margin_ns() {
    timespec resolution{};
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &resolution) != 0) return -1;
    const int64_t tick = int64_t(resolution.tv_sec) * store::NS_PER_SECOND + resolution.tv_nsec;
    return tick > 0 && tick <= 20'000'000 ? 4 * tick : -1;  // a coarse clock coarser than that serves not
}

}  // namespace

TimeSource::TimeSource(Kind kind, int64_t start_ns)
    : kind_(kind), start_ns_(start_ns), host_start_ns_(host_monotonic_ns()), virtual_ns_(start_ns) {}

TimeSource::TimeSource(const TimeConfig& config)
    : TimeSource(config.kind == TimeConfig::Kind::virtual_ ? Kind::virtual_ : Kind::real,
                 config.start_local_seconds ? *config.start_local_seconds * store::NS_PER_SECOND
                                            : (config.kind == TimeConfig::Kind::virtual_
                                                   ? DEFAULT_VIRTUAL_START_SECONDS * store::NS_PER_SECOND
                                                   : store::host_local_now_ns())) {}

int64_t TimeSource::now_ns() const {
    if (pinned_ns_) return *pinned_ns_;
    if (kind_ == Kind::virtual_) return virtual_ns_;
    return start_ns_ + (host_monotonic_ns() - host_start_ns_);
}

TimeSource::Moment TimeSource::moment() const {
    const int64_t host_ns = host_monotonic_ns();
    if (pinned_ns_) return Moment{*pinned_ns_, host_ns};
    if (kind_ == Kind::virtual_) return Moment{virtual_ns_, host_ns};
    return Moment{start_ns_ + (host_ns - host_start_ns_), host_ns};
}

void TimeSource::carry_on_from(const Moment& moment) {
    if (kind_ == Kind::virtual_) {
        advance_to(moment.local_ns);
        return;
    }
    start_ns_ = moment.local_ns;
    host_start_ns_ = moment.host_ns;
}

bool TimeSource::surely_before(int64_t ns) const {
    if (pinned_ns_ || kind_ == Kind::virtual_) return now_ns() < ns;
    static const int64_t margin = coarse_margin_ns();
    if (margin < 0) return false;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    const int64_t coarse = int64_t(ts.tv_sec) * store::NS_PER_SECOND + ts.tv_nsec;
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
    timespec target{time_t(host_target / store::NS_PER_SECOND), long(host_target % store::NS_PER_SECOND)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {}
}

}  // namespace pc
