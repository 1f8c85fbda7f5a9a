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
#include "store/calendar.h"

namespace pc {

// 1994-03-17 12:00:00, the virtual clock's start when none is given.
inline constexpr int64_t DEFAULT_VIRTUAL_START_SECONDS = 763'905'600;

class TimeSource {
public:
    enum class Kind { real, virtual_ };

    explicit TimeSource(const TimeConfig& config);

    Kind kind() const { return kind_; }
    bool is_virtual() const { return kind_ == Kind::virtual_; }

    int64_t now_ns() const;
    // Whether the clock surely reads less than `ns`, at a fraction of now_ns's cost where it is
    // far off: a real clock asks the host's coarse clock, which is never ahead of the precise
    // one and lags it by less than a few of its own ticks (false near `ns`: ask now_ns).
    bool surely_before(int64_t ns) const;
    store::LocalTime now() const { return store::split_time(now_ns()); }

    // What the clock reads at one instant, with the host's monotonic clock at that instant: a
    // PC built again after a reset carries on from the old one's, to the nanosecond.
    struct Moment {
        int64_t local_ns = 0;
        int64_t host_ns = 0;
    };
    Moment moment() const;
    // A real clock then reads as the one `moment` was taken of (the host's time since then
    // included); a virtual one moves on to it.
    void carry_on_from(const Moment& moment);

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
