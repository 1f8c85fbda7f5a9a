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

}  // namespace
