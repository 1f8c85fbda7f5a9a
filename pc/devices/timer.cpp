#include "pc/devices/timer.h"

#include "pc/port_bus.h"
#include "pc/time_source.h"

namespace pc {

namespace {

constexpr int64_t REFRESH_PERIOD_NS = 15'085;  // the memory refresh request toggles this often

uint32_t divisor_of(uint16_t reload) {
    return reload == 0 ? 0x10000u : reload;
}

// Input clocks of the PIT in `ns` nanoseconds (ns >= 0).
int64_t pit_clocks(int64_t ns) {
    return int64_t((__int128)ns * PIT_HZ / store::NS_PER_SECOND);
}

}  // namespace

uint32_t tick_count_of_day(int64_t local_ns) {
    int64_t within = local_ns - store::floor_div(local_ns, store::NS_PER_DAY) * store::NS_PER_DAY;
    return uint32_t((__int128)within * PIT_HZ / ((__int128)0x10000 * store::NS_PER_SECOND));
}

Timer::Timer(TimeSource& time) : time_(time) {
    reset();
}

void Timer::attach(PortBus& ports) {
    for (int c = 0; c < 3; ++c)
        ports.map(
            uint16_t(PORT_COUNTER0 + c), [this, c] { return read_counter(c); },
            [this, c](uint8_t v) { write_counter(c, v); });
    ports.map(PORT_CONTROL, nullptr, [this](uint8_t v) { write_control(v); });
    ports.map(
        PORT_SYSTEM_CONTROL, [this] { return read_system_control(); },
        [this](uint8_t v) { write_system_control(v); });
}

void Timer::reset() {
    for (auto& c : counters_) c = Counter{};
    counters_[1].mode = 2;
    counters_[1].reload = 18;  // the refresh rate the BIOS programs
    port61_ = 0;
    speaker_on_ = false;
    tones_.clear();
    // The BIOS's divisor, the schedule lying on whole periods since the start of 1970.
    int64_t now = time_.now_ns();
    tick_anchor_ns_ = now < 0 ? now : 0;
    counters_[0].loaded_ns = tick_anchor_ns_;
    tick_index_ = uint64_t(pit_clocks(now - tick_anchor_ns_) / divisor_of(counters_[0].reload));
    while (tick_time(tick_index_) <= now) ++tick_index_;
    next_tick_ns_ = tick_time(tick_index_);
}

int64_t Timer::tick_time(uint64_t index) const {
    // Tick k comes at the first nanosecond at or after k periods from the anchor.
    __int128 clocks = (__int128)index * divisor_of(counters_[0].reload);
    __int128 ns = (clocks * store::NS_PER_SECOND + PIT_HZ - 1) / PIT_HZ;
    return tick_anchor_ns_ + int64_t(ns);
}

int64_t Timer::next_tick_after(int64_t ns) const {
    if (ns < tick_anchor_ns_) return tick_time(0) > ns ? tick_time(0) : tick_time(1);
    uint64_t k = uint64_t(pit_clocks(ns - tick_anchor_ns_) / divisor_of(counters_[0].reload));
    while (k > 0 && tick_time(k - 1) > ns) --k;
    while (tick_time(k) <= ns) ++k;
    return tick_time(k);
}

void Timer::acknowledge_tick() {
    ++tick_index_;
    next_tick_ns_ = tick_time(tick_index_);
}

void Timer::write_control(uint8_t value) {
    int select = value >> 6;
    if (select == 3) return;  // the 8254's read-back command: not used by AT software here
    Counter& c = counters_[select];
    int access = (value >> 4) & 3;
    if (access == 0) {  // counter latch
        if (!c.latched) {
            c.latch = current_count(select);
            c.latched = true;
            c.read_high_next = false;
        }
        return;
    }
    c.access = uint8_t(access);
    c.mode = uint8_t((value >> 1) & 7);
    if (c.mode > 5) c.mode -= 4;  // 6 and 7 are modes 2 and 3
    c.bcd = value & 1;
    c.write_high_next = false;
    c.read_high_next = false;
    c.latched = false;
}

void Timer::write_counter(int counter, uint8_t value) {
    Counter& c = counters_[counter];
    switch (c.access) {
        case 1: load(counter, value); break;
        case 2: load(counter, uint16_t(value << 8)); break;
        default:
            if (!c.write_high_next) {
                c.pending_low = value;
                c.write_high_next = true;
            } else {
                c.write_high_next = false;
                load(counter, uint16_t(c.pending_low | (value << 8)));
            }
            break;
    }
}

uint8_t Timer::read_counter(int counter) {
    Counter& c = counters_[counter];
    uint16_t value = c.latched ? c.latch : current_count(counter);
    uint8_t byte;
    switch (c.access) {
        case 1:
            byte = uint8_t(value);
            c.latched = false;
            break;
        case 2:
            byte = uint8_t(value >> 8);
            c.latched = false;
            break;
        default:
            byte = c.read_high_next ? uint8_t(value >> 8) : uint8_t(value);
            if (c.read_high_next) c.latched = false;
            c.read_high_next = !c.read_high_next;
            break;
    }
    return byte;
}

void Timer::load(int counter, uint16_t value) {
    Counter& c = counters_[counter];
    c.reload = value;
    int64_t now = time_.now_ns();
    c.loaded_ns = now;
    if (counter == 0) {
        // A new period starts from the moment the count is loaded.
        tick_anchor_ns_ = now;
        tick_index_ = 1;
        next_tick_ns_ = tick_time(tick_index_);
    } else if (counter == 2 && speaker_on_) {
        // The pitch changes: what sounded so far was one tone, the rest is another.
        end_tone();
        tone_start_ns_ = now;
        tone_divisor_ = divisor_of(value);
    }
}

uint16_t Timer::current_count(int counter) const {
    const Counter& c = counters_[counter];
    uint32_t divisor = divisor_of(c.reload);
    if (counter == 2 && !(port61_ & 1)) return uint16_t(divisor);  // gate low: held at the reload
    int64_t since = time_.now_ns() - c.loaded_ns;
    if (since < 0) since = 0;
    int64_t elapsed = pit_clocks(since);
    switch (c.mode) {
        case 2: return uint16_t(divisor - uint32_t(elapsed % divisor));
        case 3: {
            // Counts down by two, twice per period.
            uint32_t half = divisor / 2 ? divisor / 2 : 1;
            return uint16_t(divisor - 2 * uint32_t(elapsed % half));
        }
        default: return uint16_t(int64_t(divisor) - elapsed);
    }
}

bool Timer::counter2_output() const {
    const Counter& c = counters_[2];
    uint32_t divisor = divisor_of(c.reload);
    bool gate = port61_ & 1;
    int64_t since = time_.now_ns() - c.loaded_ns;
    if (since < 0) since = 0;
    int64_t elapsed = pit_clocks(since);
    switch (c.mode) {
        case 0: return gate && elapsed >= int64_t(divisor);  // high once the count has run out
        case 2: return !gate || elapsed % divisor != divisor - 1;
        case 3: return !gate || elapsed % divisor < (divisor + 1) / 2;
        default: return true;
    }
}

void Timer::write_system_control(uint8_t value) {
    bool gate_rises = !(port61_ & 1) && (value & 1);
    port61_ = value & 0x0F;
    if (gate_rises) counters_[2].loaded_ns = time_.now_ns();  // the count restarts at the gate
    update_speaker();
}

uint8_t Timer::read_system_control() {
    int64_t now = time_.now_ns();
    // A clock that stands still (virtual time) still shows the refresh bit toggling between
    // reads, so that a loop waiting for it ends.
    if (now == last_refresh_read_ns_) refresh_bit_ = !refresh_bit_;
    else refresh_bit_ = store::floor_div(now, REFRESH_PERIOD_NS) & 1;
    last_refresh_read_ns_ = now;
    return uint8_t((port61_ & 0x0F) | (refresh_bit_ ? 0x10 : 0) | (counter2_output() ? 0x20 : 0));
}

uint32_t Timer::counter2_divisor() const {
    return divisor_of(counters_[2].reload);
}

void Timer::update_speaker() {
    bool on = (port61_ & 3) == 3;
    if (on == speaker_on_) return;
    if (on) {
        tone_start_ns_ = time_.now_ns();
        tone_divisor_ = counter2_divisor();
    } else {
        end_tone();
    }
    speaker_on_ = on;
}

void Timer::end_tone() {
    int64_t length = time_.now_ns() - tone_start_ns_;
    if (length < 0) length = 0;
    Tone tone;
    tone.frequency_hz = (PIT_HZ + tone_divisor_ / 2) / tone_divisor_;
    tone.duration_ms = uint32_t((length + 500'000) / 1'000'000);
    tones_.push_back(tone);
}

std::vector<Tone> Timer::take_tones() {
    std::vector<Tone> out;
    out.swap(tones_);
    return out;
}

}  // namespace pc
