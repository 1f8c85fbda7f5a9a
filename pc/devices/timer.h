#pragma once
// The programmable interval timer (8254) and the speaker.
//
// Counter 0 drives IRQ 0: at the BIOS's divisor (65,536) it ticks 1,193,182 / 65,536 times a
// second, the ticks lying on whole multiples of the period since 1970-01-01 00:00 local time
// (so the BIOS tick count of the day agrees with the time of day). Reprogramming counter 0
// restarts its period from the moment the new count is loaded. Counter 1 (memory refresh) is
// accepted and not modelled beyond that. Counter 2 feeds the speaker through port 61h.
//
// Port 43h: the mode/command byte (counter select, access lobyte/hibyte/both or latch, mode,
// BCD). 40h/42h: the counters' reload values and counts. Port 61h: bit 0 counter 2 gate, bit 1
// speaker data, bits 2-3 kept as written, bit 4 the refresh toggle (flips every 15.085 us),
// bit 5 counter 2's output, bits 6-7 read 0 (no parity or channel errors).
//
// A tone is logged when the speaker stops sounding (gate and data were both on, or counter 2
// gets a new divisor while it sounds): frequency 1,193,182 / divisor and the PC time it
// sounded, both rounded.
#include <cstdint>
#include <vector>

#include "pc/devices/tone.h"

namespace pc {

class TimeSource;
class PortBus;

inline constexpr uint32_t PIT_HZ = 1'193'182;
inline constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

// The BIOS tick count of the day for a local time of day (ticks since midnight, counted at
// 1,193,182 / 65,536 Hz), as POST sets it.
uint32_t tick_count_of_day(int64_t local_ns);

class Timer {
public:
    static constexpr uint16_t PORT_COUNTER0 = 0x40, PORT_COUNTER1 = 0x41, PORT_COUNTER2 = 0x42;
    static constexpr uint16_t PORT_CONTROL = 0x43, PORT_SYSTEM_CONTROL = 0x61;

    explicit Timer(TimeSource& time);
    void attach(PortBus& ports);

    // Counter 0: the PC time of the next IRQ 0 after the one last acknowledged, and moving on.
    int64_t next_tick_ns() const { return next_tick_ns_; }
    // The first tick of the schedule strictly after `ns` (whether or not earlier ones were
    // taken).
    int64_t next_tick_after(int64_t ns) const;
    // The tick `count` ticks after the next one (0: next_tick_ns).
    int64_t tick_after_next_ns(uint64_t count) const { return tick_time(tick_index_ + count); }
    void acknowledge_tick();
    // Start the tick schedule afresh from the current time (power-on).
    void reset();

    // Ports.
    void write_control(uint8_t value);
    void write_counter(int counter, uint8_t value);
    uint8_t read_counter(int counter);
    void write_system_control(uint8_t value);
    uint8_t read_system_control();

    // Counter 2's reload value (0 stands for 65,536) and whether the speaker sounds.
    uint32_t counter2_divisor() const;
    bool speaker_on() const { return speaker_on_; }

    std::vector<Tone> take_tones();
    const std::vector<Tone>& tones() const { return tones_; }

private:
    struct Counter {
        uint8_t mode = 3;
        uint8_t access = 3;  // 1 lobyte, 2 hibyte, 3 lobyte then hibyte
        bool bcd = false;
        uint16_t reload = 0;  // 0 = 65,536
        bool write_high_next = false;
        bool read_high_next = false;
        bool latched = false;
        uint16_t latch = 0;
        int64_t loaded_ns = 0;  // when counting began from `reload`
        uint8_t pending_low = 0;
    };
    uint16_t current_count(int counter) const;
    bool counter2_output() const;
    void load(int counter, uint16_t value);
    void update_speaker();
    void end_tone();
    int64_t tick_time(uint64_t index) const;

    TimeSource& time_;
    Counter counters_[3];
    uint8_t port61_ = 0;
    bool speaker_on_ = false;
    int64_t tone_start_ns_ = 0;
    uint32_t tone_divisor_ = 0;
    std::vector<Tone> tones_;
    int64_t last_refresh_read_ns_ = -1;
    bool refresh_bit_ = false;
    // Counter 0's schedule: tick k falls at tick_anchor_ns_ + k * divisor / PIT_HZ seconds.
    int64_t tick_anchor_ns_ = 0;
    uint64_t tick_index_ = 0;
    int64_t next_tick_ns_ = 0;
};

}  // namespace pc
