// Update CMOS on a chip that keeps its clock in binary: the stamp must read back as the time.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "store/battery_file.h"
#include "store/calendar.h"
#include "support/battery_image.h"
#include "support/harness.h"

using scenario::dump_cell;
using scenario::hex2;
using scenario::Report;
using scenario::Scenario;
using scenario::ScenarioOptions;

namespace {

TEST(ClockStamp, UpdateOnABinaryChipKeepsItsTime)
{
    ScenarioOptions options;
    options.battery = blank_battery(64, 0x06);  // binary, 24 hours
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

// Meant so: the chip counts the year within its century; the century byte beside it must
// follow the stamp, or a 2026 stamp beside a 19h reads as 1926.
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
        std::vector<uint8_t> battery = blank_battery(64, c.register_b);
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

// Meant so: Restore original CMOS and the byte editor's Enter stamp the date too, so they stamp
// its century with it, whatever the image they write held in 32h.
TEST(ClockStamp, RestoreAndTheByteEditorStampTheCenturyToo)
{
    struct Case {
        const char* what;
        std::vector<const char*> keys;
    };
    const Case cases[] = {
        {"Restore original CMOS", {"c", "r"}},
        {"the byte editor's Enter", {"s", "e", "Enter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioOptions options;
        std::vector<uint8_t> battery = store::BatteryFile::default_cmos(
            store::compose_time(2026, 12, 26, 9, 30, 0) * store::NS_PER_SECOND);
        battery[0x32] = 0x19;
        options.battery = battery;
        options.time = "2026-12-26T09:30:00";
        Scenario s(options);
        s.advance_ms(3500);
        for (const char* key : c.keys) s.key(key);
        s.advance_ms(1000);
        EXPECT_EQ(s.now().cmos[0x32], 0x20);
        EXPECT_EQ(s.now().cmos[0x09], 0x26);
        EXPECT_EQ(s.battery()[0x32], 0x20);
    }
}

// The program writes the stamped time in the format of its image's register B, then B: the chip
// keeps the bytes as written, so they read back as the moment stamped (Thursday 17 March 1994,
// a few seconds past noon) in the new format, with no day or decade lost on the way.
TEST(ClockStamp, ANewClockFormatReadsBackTheTimeStamped)
{
    struct Case {
        const char* what;
        uint8_t chip_b, new_b;
        bool by_file;                     // Write file to CMOS, else the byte editor's Enter
        uint8_t hours, day, month, year;  // in the new format
    };
    // clang-format off
    const Case cases[] = {
        {"the byte editor sets BCD, 12 hours",      0x02, 0x00, false, 0x92, 0x17, 0x03, 0x94},
        {"the byte editor sets binary, 24 hours",   0x02, 0x06, false, 12, 17, 3, 94},
        {"the byte editor sets a binary chip back to BCD", 0x06, 0x02, false, 0x12, 0x17, 0x03, 0x94},
        {"a file in binary written to a BCD chip",  0x02, 0x06, true, 12, 17, 3, 94},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioOptions options;
        std::vector<uint8_t> battery = store::BatteryFile::default_cmos(
            store::compose_time(1994, 3, 17, 12, 0, 0) * store::NS_PER_SECOND);
        battery[0x0B] = c.chip_b;
        options.battery = battery;
        auto s = std::make_unique<Scenario>(options);
        s->advance_ms(3000);
        if (c.by_file) {
            std::vector<uint8_t> file(battery.begin(), battery.begin() + 64);
            file[0x0B] = c.new_b;
            std::ofstream(s->drive_dir('C') / "CMOS.DAT", std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
            s->key("Space");
            s->key("w");
            s->key("Enter");
            s->advance_ms(1000);
            for (int i = 0; i < 3; ++i) s->key("Right");  // File to CMOS I/O
        } else {
            s->key("s");
            s->key("e");
            for (int i = 0; i < 0x0B; ++i) s->key("Right");
            s->keys(hex2(c.new_b));
            s->key("Enter");
            s->advance_ms(1000);
            s->key("Right");  // Setup to CMOS I/O
        }
        s->advance_ms(5000);  // the chip counts on in its new format
        s->key("e");          // Read CMOS
        s->advance_ms(1000);
        const Report& r = s->now();
        ASSERT_EQ(r.cmos[0x0B], c.new_b);
        EXPECT_EQ(r.cmos[0x04], c.hours);
        EXPECT_EQ(r.cmos[0x07], c.day);
        EXPECT_EQ(r.cmos[0x08], c.month);
        EXPECT_EQ(r.cmos[0x09], c.year);
        EXPECT_EQ(dump_cell(r, 0x04), hex2(c.hours));
        EXPECT_EQ(dump_cell(r, 0x07), hex2(c.day));
        EXPECT_EQ(dump_cell(r, 0x09), hex2(c.year));
        EXPECT_EQ(s->battery()[0x07], c.day);
        if (c.new_b == 0x00) {
            s->key("Left");
            s->key("Left");  // View
            s->key("c");
            EXPECT_TRUE(s->now().contains("Date - 17/03/94")) << s->now().golden_text();
        }
    }
}

}  // namespace
