// Update CMOS on a chip that keeps its clock in binary: the stamp must read back as the time.
#include <gtest/gtest.h>

#include <vector>

#include "harness.h"

using scenario::Report;
using scenario::Scenario;
using scenario::ScenarioOptions;

namespace {

TEST(ClockStamp, UpdateOnABinaryChipKeepsItsTime)
{
    ScenarioOptions options;
    std::vector<uint8_t> battery(64, 0);
    battery[0x0A] = 0x26;
    battery[0x0B] = 0x06;  // binary, 24 hours
    battery[0x0D] = 0x80;
    options.battery = battery;
    options.time = "1994-06-15T14:30:00";
    Scenario s(options);
    s.advance_ms(3500);  // past the welcome, which counts DOS seconds from a tick boundary
    {
        const Report& r = s.now();
        EXPECT_EQ(r.cmos[0x04], 14);
        EXPECT_EQ(r.cmos[0x02], 30);
        EXPECT_EQ(r.cmos[0x00], 3);
    }

    s.key("c");
    s.key("u");
    s.advance_ms(1000);
    const Report& r = s.now();
    ASSERT_EQ(r.cmos[0x0B], 0x06);
    EXPECT_EQ(r.cmos[0x04], 14);
    EXPECT_EQ(r.cmos[0x02], 30);
    EXPECT_EQ(r.cmos[0x07], 15);
    EXPECT_EQ(r.cmos[0x08], 6);
    EXPECT_EQ(r.cmos[0x09], 94);
    auto file = s.battery();
    ASSERT_EQ(file.size(), 64u);
    EXPECT_EQ(file[0x04], 14);
    EXPECT_EQ(file[0x09], 94);
}

// The chip counts the year within its century; the century byte beside it must follow the stamp,
// or a 2026 stamp beside a 19h reads as 1926.
TEST(ClockStamp, UpdateStampsTheCenturyByteInTheFormatOfRegisterB)
{
    struct Case {
        const char* mode;
        uint8_t register_b;
        uint8_t century, year;
        const char* dump_row;  // the panel's row 30h, 30h-33h
    };
    // clang-format off
    const Case cases[] = {
        {"BCD", 0x02, 0x20, 0x26, "30: 00 00 20 80"},
        {"binary", 0x06, 20, 26, "30: 00 00 14 80"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ScenarioOptions options;
        std::vector<uint8_t> battery(64, 0);
        battery[0x0A] = 0x26;
        battery[0x0B] = c.register_b;
        battery[0x0D] = 0x80;
        battery[0x32] = 0x19;
        battery[0x33] = 0x80;
        options.battery = battery;
        options.time = "2026-12-26T09:30:00";
        Scenario s(options);
        s.advance_ms(3500);
        s.key("c");
        s.key("u");
        s.advance_ms(1000);
        const Report& r = s.now();
        EXPECT_EQ(r.cmos[0x32], c.century);
        EXPECT_EQ(r.cmos[0x09], c.year);
        EXPECT_TRUE(r.contains(c.dump_row)) << "the panel shows the stamped century";
        EXPECT_EQ(s.battery()[0x32], c.century);
    }
}

}  // namespace
