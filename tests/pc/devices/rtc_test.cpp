#include "pc/devices/rtc.h"

#include <gtest/gtest.h>

#include "pc/port_bus.h"
#include "pc/time_source.h"
#include "store/battery_file.h"
#include "support/test_pc.h"

namespace pc {
namespace {

constexpr int64_t MS = 1'000'000;

int64_t at(int year, int month, int day, int hour, int minute, int second, int64_t ns = 0) {
    return store::compose_time(year, month, day, hour, minute, second) * store::NS_PER_SECOND + ns;
}

struct RtcTest : ::testing::Test {
    // Tuesday 5 March 2024, 14:07:09 and a half.
    TimeSource time = test_support::virtual_time(store::compose_time(2024, 3, 5, 14, 7, 9));
    PortBus ports;
    std::unique_ptr<Rtc> rtc;

    void SetUp() override {
        make_chip(store::BatteryFile::default_cmos(time.now_ns()));
        time.advance_by(500 * MS);
    }
    void make_chip(std::vector<uint8_t> bytes) {
        ports = PortBus();
        rtc = std::make_unique<Rtc>(time, std::move(bytes));
        rtc->attach(ports);
    }
    uint8_t reg(uint8_t index) {
        ports.out8(0x70, index);
        return ports.in8(0x71);
    }
    void set_reg(uint8_t index, uint8_t value) {
        ports.out8(0x70, index);
        ports.out8(0x71, value);
    }
    std::vector<uint8_t> clock() {  // seconds, minutes, hours, weekday, day, month, year
        return {reg(0), reg(2), reg(4), reg(6), reg(7), reg(8), reg(9)};
    }
};

TEST_F(RtcTest, ClockRegistersInEveryFormat) {
    struct Case {
        uint8_t b;
        int hour;
        std::vector<uint8_t> expected;
    };
    // clang-format off
    const Case cases[] = {
        {0x02, 14, {0x09, 0x07, 0x14, 3, 0x05, 0x03, 0x24}},  // BCD, 24 hours
        {0x06, 14, {9, 7, 14, 3, 5, 3, 24}},                  // binary, 24 hours
        {0x00, 14, {0x09, 0x07, 0x82, 3, 0x05, 0x03, 0x24}},  // BCD, 12 hours: 2 PM
        {0x04, 14, {9, 7, 0x82, 3, 5, 3, 24}},                // binary, 12 hours
        {0x00, 0, {0x09, 0x07, 0x12, 3, 0x05, 0x03, 0x24}},   // 12 AM is midnight
        {0x00, 12, {0x09, 0x07, 0x92, 3, 0x05, 0x03, 0x24}},  // 12 PM is noon
        {0x04, 23, {9, 7, 0x8B, 3, 5, 3, 24}},                // 11 PM
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "B=" << int(c.b) << " hour " << c.hour);
        time = test_support::virtual_time(store::compose_time(2024, 3, 5, c.hour, 7, 9));
        std::vector<uint8_t> bytes = store::BatteryFile::default_cmos(time.now_ns());
        bytes[0x0B] = c.b;
        make_chip(bytes);
        EXPECT_EQ(clock(), c.expected);
        EXPECT_EQ(rtc->bytes()[4], c.expected[2]);
    }
}

TEST_F(RtcTest, AChangeOfFormatKeepsTheBytesAndCountsOnInTheNewOne) {
    struct Case {
        const char* what;
        uint8_t from_b, to_b;
        std::vector<uint8_t> written;  // seconds, minutes, hours, weekday, day, month, year
        std::vector<uint8_t> a_second_later;
    };
    // clang-format off
    const Case cases[] = {
        {"BCD bytes left as they are, then read as binary", 0x02, 0x06,
         {0x09, 0x07, 0x14, 3, 0x05, 0x03, 0x24}, {0x0A, 0x07, 0x14, 3, 0x05, 0x03, 0x24}},
        {"binary bytes written under BCD, then B says binary", 0x02, 0x06,
         {59, 59, 12, 5, 17, 3, 94}, {0, 0, 13, 5, 17, 3, 94}},
        {"BCD 12-hour bytes written under 24 hours, then B says 12 hours", 0x02, 0x00,
         {0x59, 0x59, 0x91, 5, 0x17, 0x03, 0x94}, {0x00, 0x00, 0x12, 6, 0x18, 0x03, 0x94}},  // 11 PM, then midnight
        {"BCD bytes written under binary, then B says BCD", 0x06, 0x02,
         {0x59, 0x59, 0x23, 5, 0x31, 0x12, 0x99}, {0x00, 0x00, 0x00, 6, 0x01, 0x01, 0x00}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = store::BatteryFile::default_cmos(time.now_ns());
        bytes[0x0B] = c.from_b;
        make_chip(bytes);
        const uint8_t registers[] = {0, 2, 4, 6, 7, 8, 9};
        for (size_t i = 0; i < c.written.size(); ++i) set_reg(registers[i], c.written[i]);
        set_reg(0x0B, c.to_b);
        EXPECT_EQ(clock(), c.written) << "the same bytes, whatever B says";
        EXPECT_EQ(rtc->bytes()[0x07], c.written[4]);
        time.advance_by(store::NS_PER_SECOND);
        EXPECT_EQ(clock(), c.a_second_later);
    }
}

TEST_F(RtcTest, ClockFollowsThePcTimeAcrossMidnightAndTheYear) {
    time = test_support::virtual_time(store::compose_time(1999, 12, 31, 23, 59, 59));
    make_chip(store::BatteryFile::default_cmos(time.now_ns()));
    EXPECT_EQ(clock(), (std::vector<uint8_t>{0x59, 0x59, 0x23, 6, 0x31, 0x12, 0x99}));
    time.advance_by(store::NS_PER_SECOND);
    EXPECT_EQ(clock(), (std::vector<uint8_t>{0x00, 0x00, 0x00, 7, 0x01, 0x01, 0x00}));
    // Leap day of a year divisible by 400.
    time.advance_to(at(2000, 2, 28, 23, 59, 59));
    time.advance_by(store::NS_PER_SECOND);
    EXPECT_EQ(reg(7), 0x29);
    EXPECT_EQ(reg(8), 0x02);
}

TEST_F(RtcTest, TheWriteListenerHearsEveryRamWriteAndNoClockRegister) {
    std::vector<std::pair<int, int>> heard;
    rtc->set_write_listener([&](uint8_t address, uint8_t value) { heard.emplace_back(address, value); });
    for (auto [address, value] : {std::pair{0x00, 0x30},
                                  {0x06, 0x02},
                                  {0x0A, 0xA6},
                                  {0x0C, 0x11},
                                  {0x0D, 0x00},
                                  {0x10, 0x44},
                                  {0x10, 0x44},
                                  {0x3F, 0x01}})
        set_reg(uint8_t(address), uint8_t(value));
    // Register A keeps no UIP bit; a value written again is heard again.
    EXPECT_EQ(heard,
              (std::vector<std::pair<int, int>>{{0x0A, 0x26}, {0x10, 0x44}, {0x10, 0x44}, {0x3F, 0x01}}));
}

TEST_F(RtcTest, IndexBitSevenIsTheNmiMaskNotPartOfTheIndex) {
    ports.out8(0x70, 0x80 | 0x0D);
    EXPECT_TRUE(rtc->nmi_masked());
    EXPECT_EQ(rtc->index(), 0x0D);
    EXPECT_EQ(ports.in8(0x71), 0x80);
    ports.out8(0x70, 0x10);
    EXPECT_FALSE(rtc->nmi_masked());
    EXPECT_EQ(ports.in8(0x71), 0x42);
}

TEST_F(RtcTest, StatusRegisters) {
    EXPECT_EQ(reg(0x0A), 0x26);
    EXPECT_EQ(reg(0x0B), 0x02);
    EXPECT_EQ(reg(0x0C), 0x00);
    EXPECT_EQ(reg(0x0D), 0x80);
    set_reg(0x0C, 0xFF);
    set_reg(0x0D, 0x00);
    set_reg(0x0A, 0xA5);  // UIP is not writable, the rest is RAM
    EXPECT_EQ(reg(0x0C), 0x00);
    EXPECT_EQ(reg(0x0D), 0x80);
    EXPECT_EQ(reg(0x0A), 0x25);
    set_reg(0x01, 0x33);  // alarms are RAM
    EXPECT_EQ(reg(0x01), 0x33);
}

TEST_F(RtcTest, UpdateInProgressDuringTheLast244MicrosecondsOfEachSecond) {
    time.advance_to(at(2024, 3, 5, 14, 7, 9, 999'755'999));
    EXPECT_EQ(reg(0x0A), 0x26);
    time.advance_to(at(2024, 3, 5, 14, 7, 9, 999'756'000));
    EXPECT_EQ(reg(0x0A), 0xA6);
    EXPECT_EQ(reg(0x00), 0x09);
    EXPECT_EQ(rtc->bytes()[0x0A], 0x26);  // not a stored bit
    time.advance_to(at(2024, 3, 5, 14, 7, 10));
    EXPECT_EQ(reg(0x0A), 0x26);
    EXPECT_EQ(reg(0x00), 0x10);
}

TEST_F(RtcTest, WritingATimeRegisterSetsAnOffsetAndKeepsThePhase) {
    set_reg(0x02, 0x30);  // minutes 07 -> 30
    EXPECT_EQ(rtc->offset_ns(), 23 * 60 * store::NS_PER_SECOND);
    EXPECT_EQ(clock()[1], 0x30);
    // Half a second later the chip's second turns, as it would have without the write.
    time.advance_by(500 * MS);
    EXPECT_EQ(clock()[0], 0x10);
    EXPECT_EQ(clock()[1], 0x30);
    EXPECT_TRUE(rtc->dirty());
}

TEST_F(RtcTest, DateWrittenFieldByFieldPassesThroughInvalidDates) {
    // Set 31 January 2025 field by field while the chip says 5 March: day 31, then month 1
    // must not have carried 31 March -> anywhere.
    time = test_support::virtual_time(store::compose_time(2024, 2, 5, 10, 0, 0));
    make_chip(store::BatteryFile::default_cmos(time.now_ns()));
    set_reg(0x07, 0x31);  // 31 February for a moment
    set_reg(0x08, 0x01);
    set_reg(0x09, 0x25);
    EXPECT_EQ(clock(), (std::vector<uint8_t>{0x00, 0x00, 0x10, 2, 0x31, 0x01, 0x25}));
    time.advance_by(store::NS_PER_SECOND);
    EXPECT_EQ(clock(), (std::vector<uint8_t>{0x01, 0x00, 0x10, 2, 0x31, 0x01, 0x25}));
    // A date that stays invalid is carried at the next second.
    set_reg(0x08, 0x02);
    EXPECT_EQ(reg(0x07), 0x31);
    time.advance_by(store::NS_PER_SECOND);
    EXPECT_EQ(reg(0x07), 0x03);
    EXPECT_EQ(reg(0x08), 0x03);
}

TEST_F(RtcTest, YearTakesTheCenturyNearestTheClock) {
    set_reg(0x09, 0x94);  // 2024 -> 1994, not 2094
    EXPECT_EQ(store::split_time(rtc->chip_time_ns()).year, 1994);
    set_reg(0x09, 0x05);  // 1994 -> 2005
    EXPECT_EQ(store::split_time(rtc->chip_time_ns()).year, 2005);
}

// Whatever a program writes, the chip's arithmetic stays defined (the sanitizer build checks
// it) and the chip counts the bytes into a date: every year byte in each format, the century
// walked as far down or up as writes of the year can take it, beside bytes that are valid,
// out of range or no BCD at all. The last second of a year turns into the next one whatever
// the century.
TEST_F(RtcTest, BytesFarFromThePcsTimeAreCountedIntoADate) {
    struct Format {
        const char* name;
        uint8_t b;
    };
    const Format formats[] = {{"BCD, 24 hours", 0x02},
                              {"binary, 24 hours", 0x06},
                              {"BCD, 12 hours", 0x00},
                              {"binary, 12 hours", 0x04}};
    struct Rest {
        const char* name;
        bool year_end;  // the last second of a year, in the format's bytes; else these bytes
        uint8_t seconds, minutes, hours, day, month;
    };
    // clang-format off
    const Rest rests[] = {
        {"the last second of a year", true, 0, 0, 0, 0, 0},
        {"no BCD anywhere", false, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {"day and month zero", false, 0x00, 0x00, 0x00, 0x00, 0x00},
        {"nibbles past 9", false, 0x6A, 0xA0, 0x3C, 0x4F, 0x1D},
    };
    // clang-format on
    const int64_t earliest = at(1900, 1, 1, 0, 0, 0), latest = at(2200, 1, 1, 0, 0, 0);
    for (const Format& f : formats) {
        const bool binary = f.b & 0x04, hours_24 = f.b & 0x02;
        auto decode = [&](uint8_t v) { return binary ? int(v) : (v >> 4) * 10 + (v & 0x0F); };
        auto encode = [&](int v) { return uint8_t(binary ? v : (v / 10) << 4 | v % 10); };
        auto valid = [&](uint8_t v, int low, int high) {
            return (binary || ((v & 0x0F) <= 9 && (v >> 4) <= 9)) && decode(v) >= low && decode(v) <= high;
        };
        // 49 years down (a year 51 on, whose nearest is in the century below) or up.
        for (int walk : {0, -1, 1}) {
            for (const Rest& rest : rests) {
                for (int year = 0; year <= 0xFF; ++year) {
                    SCOPED_TRACE(testing::Message() << f.name << ", walk " << walk << ", " << rest.name
                                                    << ", year byte " << year);
                    time = test_support::virtual_time(store::compose_time(2024, 3, 5, 14, 7, 9));
                    std::vector<uint8_t> bytes = store::BatteryFile::default_cmos(time.now_ns());
                    bytes[0x0B] = f.b;
                    make_chip(bytes);
                    for (int i = 0; walk != 0 && i < 12; ++i)
                        set_reg(0x09, encode((decode(reg(0x09)) % 100 + (walk < 0 ? 51 : 49)) % 100));
                    const uint8_t last_hour = hours_24 ? encode(23) : uint8_t(0x80 | encode(11));
                    const uint8_t written[] = {
                        rest.year_end ? encode(59) : rest.seconds, rest.year_end ? encode(59) : rest.minutes,
                        rest.year_end ? last_hour : rest.hours,    rest.year_end ? encode(31) : rest.day,
                        rest.year_end ? encode(12) : rest.month,   uint8_t(year)};
                    const uint8_t registers[] = {0x00, 0x02, 0x04, 0x07, 0x08, 0x09};
                    for (int i = 0; i < 6; ++i) set_reg(registers[i], written[i]);
                    for (int step = 0; step < 3; ++step) {
                        EXPECT_GE(rtc->chip_time_ns(), earliest);
                        EXPECT_LT(rtc->chip_time_ns(), latest);
                        EXPECT_EQ(rtc->offset_ns(), rtc->chip_time_ns() - time.now_ns());
                        EXPECT_EQ(rtc->bytes().size(), 64u);
                        time.advance_by(step == 0 ? store::NS_PER_SECOND : store::NS_PER_DAY);
                        const std::vector<uint8_t> c = clock();
                        EXPECT_TRUE(valid(c[0], 0, 59)) << int(c[0]);
                        EXPECT_TRUE(valid(c[1], 0, 59)) << int(c[1]);
                        if (hours_24) EXPECT_TRUE(valid(c[2], 0, 23)) << int(c[2]);
                        else EXPECT_TRUE(valid(c[2] & 0x7F, 1, 12)) << int(c[2]);
                        EXPECT_TRUE(c[3] >= 1 && c[3] <= 7) << int(c[3]);
                        EXPECT_TRUE(valid(c[5], 1, 12)) << int(c[5]);
                        EXPECT_TRUE(valid(c[6], 0, 99)) << int(c[6]);
                        EXPECT_TRUE(valid(c[4], 1, store::days_in_month(2000 + decode(c[6]), decode(c[5]))))
                            << int(c[4]) << " of month " << int(c[5]);
                        if (rest.year_end && step == 0) {
                            const uint8_t midnight = hours_24 ? encode(0) : encode(12);
                            EXPECT_EQ(c, (std::vector<uint8_t>{encode(0), encode(0), midnight, 4, encode(1),
                                                               encode(1),
                                                               encode((decode(uint8_t(year)) + 1) % 100)}));
                        }
                    }
                    if (HasFailure()) return;
                }
            }
        }
    }
}

TEST_F(RtcTest, SetBitFreezesTheClockAndStartsItFromWhatWasWritten) {
    set_reg(0x0B, 0x82);
    time.advance_by(5 * store::NS_PER_SECOND);
    EXPECT_EQ(clock()[0], 0x09);  // latched
    EXPECT_EQ(reg(0x0A), 0x26);   // no update cycles while SET is on
    set_reg(0x04, 0x08);
    set_reg(0x02, 0x00);
    set_reg(0x00, 0x00);
    EXPECT_EQ(clock()[2], 0x08);
    time.advance_by(3 * store::NS_PER_SECOND);
    EXPECT_EQ(clock()[0], 0x00);
    set_reg(0x0B, 0x02);
    EXPECT_EQ(clock()[0], 0x00);
    time.advance_by(999 * MS);
    EXPECT_EQ(clock()[0], 0x00);
    time.advance_by(1 * MS);  // one second after SET went off
    EXPECT_EQ(clock(), (std::vector<uint8_t>{0x01, 0x00, 0x08, 3, 0x05, 0x03, 0x24}));
    EXPECT_EQ(rtc->offset_ns(), at(2024, 3, 5, 8, 0, 1) - time.now_ns());
}

TEST_F(RtcTest, AnOffsetBeyondAnyYearStopsAtTheChipsCenturies) {
    rtc->set_offset_ns(INT64_MIN);
    EXPECT_EQ(rtc->chip_time_ns(), at(1900, 1, 1, 0, 0, 0));
    EXPECT_EQ(reg(0x09), 0x00);
    rtc->set_offset_ns(INT64_MAX);
    EXPECT_EQ(rtc->chip_time_ns() / store::NS_PER_SECOND,
              at(2199, 12, 31, 23, 59, 59) / store::NS_PER_SECOND);
    rtc->set_offset_ns(-store::NS_PER_SECOND);
    EXPECT_EQ(rtc->offset_ns(), -store::NS_PER_SECOND);
}

TEST_F(RtcTest, DayOfWeekIsACounterOfItsOwn) {
    EXPECT_EQ(reg(0x06), 3);  // Tuesday
    set_reg(0x06, 0);         // as DOS numbers Sunday
    EXPECT_EQ(reg(0x06), 0);
    set_reg(0x07, 0x20);  // changing the date leaves it alone
    EXPECT_EQ(reg(0x06), 0);
    time.advance_to(at(2024, 3, 5, 23, 59, 59, 600 * MS));
    EXPECT_EQ(reg(0x06), 0);
    time.advance_by(store::NS_PER_SECOND);  // midnight of the chip's day
    EXPECT_EQ(reg(0x06), 1);
    time.advance_by(7 * store::NS_PER_DAY);
    EXPECT_EQ(reg(0x06), 1);
    time.advance_by(6 * store::NS_PER_DAY);
    EXPECT_EQ(reg(0x06), 7);
}

TEST_F(RtcTest, DayOfWeekCounterCarriesOnFromTheSavedBytes) {
    struct Case {
        uint8_t day, weekday;  // as saved (BCD day of March 2024)
        uint8_t expected;      // on Tuesday 5 March
    };
    // clang-format off
    const Case cases[] = {
        {0x05, 0, 0},  // saved today: as it was
        {0x04, 0, 1},  // saved yesterday: one midnight later
        {0x03, 0, 2},
        {0x02, 6, 2},  // Saturday + 3 days, wrapping after 7
        {0x32, 0, 3},  // no valid date saved: the true weekday
        {0x06, 0, 3},  // saved in the future: the true weekday
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.day));
        std::vector<uint8_t> bytes = store::BatteryFile::default_cmos(time.now_ns());
        bytes[0x07] = c.day;
        bytes[0x06] = c.weekday;
        make_chip(bytes);
        EXPECT_EQ(reg(0x06), c.expected);
    }
    // A clock carried over a restart: the offset, and the counter with it.
    std::vector<uint8_t> bytes = store::BatteryFile::default_cmos(time.now_ns());
    bytes[0x06] = 0;
    make_chip(bytes);
    rtc->set_offset_ns(store::NS_PER_DAY + 3600 * store::NS_PER_SECOND);
    EXPECT_EQ(clock(), (std::vector<uint8_t>{0x09, 0x07, 0x15, 1, 0x06, 0x03, 0x24}));
    EXPECT_EQ(rtc->offset_ns(), store::NS_PER_DAY + 3600 * store::NS_PER_SECOND);
}

TEST_F(RtcTest, UpperBankOfA256ByteChip) {
    std::vector<uint8_t> bytes(256, 0);
    bytes[0x0A] = 0x26;
    bytes[0x0B] = 0x02;
    bytes[0x90] = 0x5A;
    make_chip(bytes);
    ports.out8(0x72, 0x10);
    EXPECT_EQ(ports.in8(0x73), 0x5A);
    ports.out8(0x73, 0xC3);
    EXPECT_EQ(rtc->bytes()[0x90], 0xC3);
    EXPECT_EQ(reg(0x10), 0x00);  // the lower bank is separate
    // A 64-byte chip has no upper bank; it decodes six address lines.
    make_chip(store::BatteryFile::default_cmos(time.now_ns()));
    EXPECT_EQ(ports.in8(0x73), 0xFF);
    EXPECT_EQ(reg(0x50), 0x42);
}

TEST_F(RtcTest, DirtyOnlyWhenSomethingChanged) {
    set_reg(0x10, 0x42);  // the same value
    EXPECT_FALSE(rtc->dirty());
    set_reg(0x10, 0x44);
    EXPECT_TRUE(rtc->dirty());
    rtc->mark_clean();
    time.advance_by(10 * store::NS_PER_SECOND);  // the clock running is no change
    EXPECT_FALSE(rtc->dirty());
    set_reg(0x00, 0x00);
    EXPECT_TRUE(rtc->dirty());
}

}  // namespace
}  // namespace pc
