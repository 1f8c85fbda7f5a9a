#include "pc/devices/rtc.h"

#include <algorithm>

#include <cstdlib>
#include <stdexcept>

#include "pc/port_bus.h"
#include "pc/time_source.h"

namespace pc {

Rtc::Rtc(TimeSource& time, std::vector<uint8_t> bytes) : time_(time), ram_(std::move(bytes)) {
    if (ram_.size() != 64 && ram_.size() != 128 && ram_.size() != 256)
        throw std::invalid_argument("an RTC chip has 64, 128 or 256 bytes");
    int64_t now = now_ns();
    // The date the bytes were saved on, if they hold a valid one (the chip keeps no century:
    // take the one nearest the PC's year).
    int year = decode(ram_[store::cmos::YEAR]), month = decode(ram_[store::cmos::MONTH]), day = decode(ram_[store::cmos::DAY]);
    if (year <= 99 && month >= 1 && month <= 12 && day >= 1) {
        int pc_year = store::split_time(now).year;
        int full = pc_year - pc_year % 100 + year;
        if (full > pc_year + 50) full -= 100;
        else if (full < pc_year - 50) full += 100;
        if (day <= store::days_in_month(full, month)) {
            saved_day_ = store::days_from_civil(full, month, day);
            saved_day_of_week_ = ram_[store::cmos::DAY_OF_WEEK];
        }
    }
    start_clock(now, now);
    // A chip that was left with SET on stays stopped until the program clears it.
    set_ = (ram_[store::cmos::STATUS_B] & store::cmos::B_SET) != 0;
}

int Rtc::day_of_week_on(int64_t chip_day) const {
    if (saved_day_ < 0 || chip_day < saved_day_) return store::day_of_week(chip_day) + 1;
    int64_t midnights = chip_day - saved_day_;
    int dow = saved_day_of_week_;
    if (midnights == 0) return dow;
    dow = (dow >= 1 && dow < 7) ? dow + 1 : 1;
    return int((dow - 1 + (midnights - 1)) % 7) + 1;
}

void Rtc::start_clock(int64_t now, int64_t chip_ns) {
    store::LocalTime t = store::split_time(chip_ns);
    store(Clock{t.year, t.month, t.day, t.hour, t.minute, t.second,
                day_of_week_on(store::floor_div(chip_ns, store::NS_PER_DAY))});
    base_ns_ = now - t.nanosecond;
}

namespace {

// The chip's time stays within the years its century byte can say, 1900 to 2199, so that no
// offset and no bytes, however wild, make a sum that overflows.
constexpr int FIRST_CENTURY = 1900, LAST_CENTURY = 2100;
const int64_t EARLIEST_SECOND = store::days_from_civil(FIRST_CENTURY, 1, 1) * 86400;
const int64_t LATEST_SECOND = store::days_from_civil(LAST_CENTURY + 100, 1, 1) * 86400 - 1;

}  // namespace

void Rtc::set_offset_ns(int64_t offset) {
    const int64_t earliest = EARLIEST_SECOND * store::NS_PER_SECOND;
    const int64_t latest = LATEST_SECOND * store::NS_PER_SECOND + store::NS_PER_SECOND - 1;
    const int64_t now = now_ns();
    int64_t chip = 0;
    if (__builtin_add_overflow(now, offset, &chip)) chip = offset > 0 ? latest : earliest;
    start_clock(now, std::clamp(chip, earliest, latest));
}

void Rtc::set_century(int year) {
    // The hundreds of `year`; the chip keeps no century, so one beyond those its century byte
    // can say is as good as the nearest of them.
    century_ = std::clamp(year - ((year % 100) + 100) % 100, FIRST_CENTURY, LAST_CENTURY);
}

void Rtc::attach(PortBus& ports) {
    ports.map(store::cmos::INDEX_PORT, nullptr, [this](uint8_t v) { write_index(v); });
    ports.map(
        store::cmos::DATA_PORT, [this] { return read_data(); }, [this](uint8_t v) { write_data(v); });
    if (ram_.size() == 256) {
        ports.map(store::cmos::UPPER_INDEX_PORT, nullptr, [this](uint8_t v) { write_upper_index(v); });
        ports.map(
            store::cmos::UPPER_DATA_PORT, [this] { return read_upper_data(); },
            [this](uint8_t v) { write_upper_data(v); });
    }
}

void Rtc::write_index(uint8_t value) {
    nmi_masked_ = (value & store::cmos::INDEX_NMI_MASK) != 0;
    index_ = value & store::cmos::INDEX_ADDRESS;
}

void Rtc::write_upper_index(uint8_t value) {
    upper_index_ = value & store::cmos::INDEX_ADDRESS;
}

int64_t Rtc::now_ns() const {
    return time_.now_ns();
}

int64_t Rtc::seconds_since_base(int64_t now) const {
    if (set_) return 0;
    return store::floor_div(now - base_ns_, store::NS_PER_SECOND);
}

Rtc::Clock Rtc::fields() const {
    Clock c;
    c.second = decode(ram_[store::cmos::SECONDS]);
    c.minute = decode(ram_[store::cmos::MINUTES]);
    const uint8_t hours = ram_[store::cmos::HOURS];
    if (hours_24()) c.hour = decode(hours);
    else c.hour = decode(hours & store::cmos::HOURS_VALUE) % 12 + ((hours & store::cmos::HOURS_PM) ? 12 : 0);
    c.day_of_week = ram_[store::cmos::DAY_OF_WEEK];
    c.day = decode(ram_[store::cmos::DAY]);
    c.month = decode(ram_[store::cmos::MONTH]);
    c.year = century_ + decode(ram_[store::cmos::YEAR]);
    return c;
}

Rtc::Clock Rtc::counted(const Clock& from, int64_t seconds) const {
    if (seconds <= 0) return from;
    int64_t start = store::compose_time(from.year, from.month, from.day, from.hour, from.minute, from.second);
    int64_t to = start + seconds;
    // Split in seconds: bytes that are no date (month 255 of year 2355) lie beyond the years
    // that nanoseconds since 1970 can hold.
    Clock c;
    store::civil_from_days(store::floor_div(to, 86400), c.year, c.month, c.day);
    const int64_t within = to - store::floor_div(to, 86400) * 86400;
    c.hour = int(within / 3600);
    c.minute = int(within / 60 % 60);
    c.second = int(within % 60);
    c.day_of_week = from.day_of_week;
    // The day-of-week counter advances once at each midnight, whatever it was set to; a value
    // out of 1-7 goes to 1 at its first midnight.
    int64_t midnights = store::floor_div(to, 86400) - store::floor_div(start, 86400);
    if (midnights > 0) {
        int dow = (c.day_of_week >= 1 && c.day_of_week < 7) ? c.day_of_week + 1 : 1;
        c.day_of_week = int((dow - 1 + (midnights - 1)) % 7) + 1;
    }
    return c;
}

void Rtc::store(const Clock& c) {
    for (uint8_t a : store::cmos::CLOCK_REGISTERS) ram_[a] = clock_register(c, a);
    set_century(c.year);
}

uint8_t Rtc::clock_byte(uint8_t address, int64_t now) const {
    // Within the second they were written in, the bytes read back as they are, whatever B says.
    int64_t elapsed = seconds_since_base(now);
    if (elapsed <= 0) return ram_[address];
    return clock_register(counted(fields(), elapsed), address);
}

void Rtc::rebase(int64_t now) {
    int64_t elapsed = seconds_since_base(now);
    if (elapsed <= 0) return;
    store(counted(fields(), elapsed));
    base_ns_ += elapsed * store::NS_PER_SECOND;
}

int64_t Rtc::chip_time_ns() const {
    int64_t now = now_ns();
    int64_t elapsed = seconds_since_base(now);
    Clock c = counted(fields(), elapsed);
    int64_t seconds = store::compose_time(c.year, c.month, c.day, c.hour, c.minute, c.second);
    int64_t phase = set_ ? 0 : now - base_ns_ - elapsed * store::NS_PER_SECOND;
    return std::clamp(seconds, EARLIEST_SECOND, LATEST_SECOND) * store::NS_PER_SECOND + phase;
}

bool Rtc::update_in_progress() const {
    if (set_) return false;  // SET stops the update cycle
    int64_t since = now_ns() - base_ns_;
    int64_t phase = since - store::floor_div(since, store::NS_PER_SECOND) * store::NS_PER_SECOND;
    return phase >= store::NS_PER_SECOND - UIP_WINDOW_NS;
}

uint8_t Rtc::encode(int value) const {
    if (binary()) return uint8_t(value);
    if (value < 0) value = 0;
    return uint8_t(((value / 10) << 4) | (value % 10));
}

int Rtc::decode(uint8_t value) const {
    if (binary()) return value;
    return (value >> 4) * 10 + (value & 0x0F);
}

uint8_t Rtc::clock_register(const Clock& c, uint8_t address) const {
    switch (address) {
        case store::cmos::SECONDS: return encode(c.second);
        case store::cmos::MINUTES: return encode(c.minute);
        case store::cmos::HOURS:
            if (hours_24()) return encode(c.hour);
            else {
                int h12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
                return uint8_t(encode(h12) | (c.hour % 24 >= 12 ? store::cmos::HOURS_PM : 0));
            }
        case store::cmos::DAY_OF_WEEK: return uint8_t(c.day_of_week);  // 1-7, the same in BCD and binary
        case store::cmos::DAY: return encode(c.day);
        case store::cmos::MONTH: return encode(c.month);
        case store::cmos::YEAR: return encode(((c.year % 100) + 100) % 100);
        default: return 0;
    }
}

uint8_t Rtc::read(uint8_t address) {
    address = uint8_t(address % ram_.size());
    if (store::cmos::is_clock_register(address)) return clock_byte(address, now_ns());
    switch (address) {
        case store::cmos::STATUS_A:
            return uint8_t((ram_[store::cmos::STATUS_A] & ~store::cmos::A_UIP) | (update_in_progress() ? store::cmos::A_UIP : 0));
        case store::cmos::STATUS_C: return 0x00;  // no interrupt flags: the chip's interrupts are not wired here
        case store::cmos::STATUS_D: return store::cmos::D_VALID;
        default: return ram_[address];
    }
}

void Rtc::write(uint8_t address, uint8_t value) {
    address = uint8_t(address % ram_.size());
    int64_t now = now_ns();
    if (store::cmos::is_clock_register(address)) {
        // Setting a field restarts nothing: the chip's second keeps its phase.
        rebase(now);
        if (address == store::cmos::YEAR) {
            // The chip keeps no century: take the year of the written two digits nearest to the
            // clock's year, so that 00 written in 1999 is 2000 and 94 written in 2024 is 1994.
            const int year = fields().year, within = decode(value);
            int best = century_ + within;
            for (int candidate : {century_ - 100 + within, century_ + 100 + within})
                if (std::abs(candidate - year) < std::abs(best - year)) best = candidate;
            century_ = std::clamp(best - within, FIRST_CENTURY, LAST_CENTURY);
        }
        ram_[address] = value;
        dirty_ = true;
        return;
    }
    switch (address) {
        case store::cmos::STATUS_C:
        case store::cmos::STATUS_D: return;  // read-only
        case store::cmos::STATUS_A:
            value &= uint8_t(~store::cmos::A_UIP);  // UIP is not writable
            break;
        case store::cmos::STATUS_B: {
            bool was_set = set_;
            bool now_set = (value & store::cmos::B_SET) != 0;
            // The time bytes stay as they are: a new format reads the same bytes.
            rebase(now);
            if (!was_set && now_set) {
                set_ = true;
            } else if (was_set && !now_set) {
                // The clock starts from the fields as they stand; its next second is one second on.
                set_ = false;
                base_ns_ = now;
            }
            break;
        }
        default: break;
    }
    if (ram_[address] != value) dirty_ = true;
    ram_[address] = value;
    if (write_listener_) write_listener_(address, value);
}

std::vector<uint8_t> Rtc::bytes() {
    std::vector<uint8_t> out(ram_);
    const int64_t now = now_ns();
    for (uint8_t a : store::cmos::CLOCK_REGISTERS) out[a] = clock_byte(a, now);
    out[store::cmos::STATUS_A] = ram_[store::cmos::STATUS_A] & ~store::cmos::A_UIP;
    out[store::cmos::STATUS_C] = 0x00;
    out[store::cmos::STATUS_D] = store::cmos::D_VALID;
    return out;
}

}  // namespace pc
