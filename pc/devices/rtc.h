#pragma once
// The real-time clock and its battery-backed RAM: an MC146818-style chip of 64, 128 or 256
// bytes behind ports 70h (index) / 71h (data), and 72h / 73h for the upper 128 bytes of a
// 256-byte chip.
//
// The clock registers 00h-09h follow the PC's time plus an offset of the chip's own (zero at
// power-on), in the format register B selects: bit 2 DM (1 binary, 0 BCD), bit 1 24/12
// (1 = 24 hours; in 12-hour mode bit 7 of the hours is PM, hours 1-12), bit 7 SET (updates
// stop; the registers hold what was latched when SET went on or written since, and clearing
// SET starts the clock from them). Writing a time register sets the chip's time as a new
// offset. As on the real chip the time bytes are kept as written: a change of B's format bits
// converts nothing, and the next second counts on from the same bytes read in the new format
// (a program writes the bytes in the new format, then B). The day of the week is a counter of
// its own: it holds what was written and advances by one at each midnight of the chip's clock.
//
// Register A: bit 7 UIP reads 1 during the 244 us before each second of the chip's clock; bits
// 0-6 are RAM. C reads 00h (no interrupt flags), D reads 80h (valid RAM and time); writes to
// both are ignored. The alarms, B and 0Eh onwards are RAM. The year register 09h is the year
// within its century; the century byte 32h is plain RAM. Whatever bytes are written (BCD
// nibbles above 9, a year of 255, a year written again and again to walk the century away),
// the chip's time as the PC sees it (chip_time_ns, offset_ns) stays within 1900-2199, the
// years a century byte can say.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "store/cmos_registers.h"

namespace pc {

class TimeSource;
class PortBus;

class Rtc {
public:
    static constexpr int64_t UIP_WINDOW_NS = 244'000;

    // `bytes`: the chip's contents (64, 128 or 256 bytes), as the battery file holds them. The
    // clock starts at the PC's time; the clock bytes given are not taken as the time, except
    // the day-of-week counter, which kept counting on the battery: its value is carried on
    // from the date the bytes were saved at.
    Rtc(TimeSource& time, std::vector<uint8_t> bytes);

    // Map 70h/71h (and 72h/73h on a 256-byte chip).
    void attach(PortBus& ports);

    size_t size() const { return ram_.size(); }

    // The ports.
    void write_index(uint8_t value);        // 70h: bit 7 is the NMI mask
    void write_upper_index(uint8_t value);  // 72h
    uint8_t index() const { return index_; }
    bool nmi_masked() const { return nmi_masked_; }
    uint8_t read_data() { return read(index_); }  // 71h
    void write_data(uint8_t value) { write(index_, value); }
    uint8_t read_upper_data() { return read(uint8_t(store::cmos::UPPER_BANK | upper_index_)); }  // 73h
    void write_upper_data(uint8_t value) { write(uint8_t(store::cmos::UPPER_BANK | upper_index_), value); }

    // A register at an address of the chip (addresses beyond its size wrap).
    uint8_t read(uint8_t address);
    void write(uint8_t address, uint8_t value);

    // Every byte as the program would read it (clock registers in the current format), less
    // the passing UIP bit of register A. The bytes the battery file should hold.
    std::vector<uint8_t> bytes();

    // Whether anything was written since the last mark_clean (the battery file is stale).
    bool dirty() const { return dirty_; }
    void mark_clean() { dirty_ = false; }

    // Called after every write of a RAM byte (0Ah, 0Bh and 0Eh on) with its address and the
    // value the chip keeps: the launcher passes the program's writes on to the machine's own
    // CMOS. The clock registers and C and D never call it.
    void set_write_listener(std::function<void(uint8_t address, uint8_t value)> listener) {
        write_listener_ = std::move(listener);
    }

    // The chip's clock as an offset from the PC's time, in nanoseconds, and the chip's time
    // itself (frozen while SET is on).
    int64_t offset_ns() const { return chip_time_ns() - now_ns(); }
    // Run the clock at PC time + `offset` from now on (the chip carried over a restart). The
    // day-of-week counter is carried on from the saved bytes as at construction.
    void set_offset_ns(int64_t offset);
    int64_t chip_time_ns() const;
    bool update_in_progress() const;

private:
    // The clock's fields as the registers count them: full year, month 1-12, day 1-31, hour
    // 0-23, minute, second. The bytes the program writes are kept as written until the next
    // second of the clock carries them (an hour of 25 becomes 1 o'clock the next day).
    struct Clock {
        int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
        int day_of_week = 5;  // the register's own counter, 1 = Sunday
    };
    int64_t now_ns() const;
    int64_t seconds_since_base(int64_t now) const;
    Clock fields() const;                                     // the time bytes in the current format
    Clock counted(const Clock& from, int64_t seconds) const;  // `from` carried on
    void store(const Clock& clock);                           // the time bytes of `clock`
    void set_century(int year);
    uint8_t clock_byte(uint8_t address, int64_t now) const;
    void rebase(int64_t now);  // the time bytes as they stand now, keeping the phase
    uint8_t clock_register(const Clock& clock, uint8_t address) const;
    uint8_t encode(int value) const;
    int decode(uint8_t value) const;
    bool binary() const { return ram_[store::cmos::STATUS_B] & store::cmos::B_BINARY; }
    bool hours_24() const { return ram_[store::cmos::STATUS_B] & store::cmos::B_24_HOUR; }
    void start_clock(int64_t now, int64_t chip_ns);
    int day_of_week_on(int64_t chip_day) const;

    TimeSource& time_;
    std::vector<uint8_t> ram_;
    uint8_t index_ = 0;
    uint8_t upper_index_ = 0;
    bool nmi_masked_ = false;
    bool dirty_ = false;
    std::function<void(uint8_t, uint8_t)> write_listener_;
    // The clock: the time bytes in ram_ (00h-09h) began their second at PC time `base_ns_`;
    // `century_` is the hundreds of their year, which the chip does not keep. While SET is on
    // the bytes stand still.
    int64_t base_ns_ = 0;
    int century_ = 1900;
    bool set_ = false;
    // The day-of-week counter as saved, and the chip's day it was saved on (-1: unknown).
    uint8_t saved_day_of_week_ = 0;
    int64_t saved_day_ = -1;
};

}  // namespace pc
