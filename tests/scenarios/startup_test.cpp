// The whole start-up, from the program's entry to the first wait of the main loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/cmos_checksum.h"
#include "support/battery_image.h"

using scenario::hex2;
using scenario::Scenario;
using scenario::ScenarioOptions;

namespace {

// A 64-byte battery whose configuration bytes are easy to recognise in the dump, with a valid
// checksum (so POST leaves 0Eh alone) and a non-zero 3Fh that the program must not read.
std::vector<uint8_t> patterned_battery()
{
    std::vector<uint8_t> b = blank_battery();
    for (int i = 0x10; i <= 0x2D; ++i) b[i] = uint8_t(0xA0 + i);
    store_cmos_checksum(b);
    for (int i = 0x30; i <= 0x3E; ++i) b[i] = uint8_t(0x30 + i);
    b[0x32] = 0x19;
    b[0x3F] = 0xEE;
    return b;
}

TEST(StartUp, WelcomeThenDumpClockAndTitleOnColourDisplay)
{
    Scenario s;
    const auto& welcome = s.now();
    EXPECT_TRUE(welcome.contains("Use arrow keys to navigate through menus."));
    EXPECT_EQ(cells_text(welcome, 21, 22, 41), "Use arrow keys to navigate through menus.");
    EXPECT_EQ(cells_text(welcome, 22, 15, 51), "NOTE: It is a good idea to save original CMOS data.");
    EXPECT_FALSE(welcome.cursor_visible);
    s.expect_screen("startup_welcome_vga");

    s.advance_ms(3100);
    const auto& r = s.now();
    EXPECT_FALSE(r.contains("Use arrow keys"));
    EXPECT_EQ(cells_text(r, 0, 68, 10), "ZELTIR 1.1");
    for (int row = 1; row <= 24; ++row) {
        EXPECT_EQ(r.char_at(row, 0), 0xB1) << row;
        EXPECT_EQ(r.attr_at(row, 0), 0x70) << row;
    }
    EXPECT_EQ(r.char_at(1, 69), 0xB1);
    EXPECT_EQ(cells_text(r, 1, 72, 1), ":");
    EXPECT_EQ(r.attr_at(1, 70), 0x70) << "the clock in the backdrop attribute";
    EXPECT_EQ(r.char_at(1, 78), 0xB1);
    EXPECT_TRUE(r.contains("CMOS hex dump (original)"));
    EXPECT_FALSE(r.cursor_visible);
    s.expect_screen("startup_vga");
}

// The clock counts 18 ticks to its second, so it may lag the PC's time by up to a second.
int clock_seconds(const scenario::Report& r)
{
    std::string t = cells_text(r, 1, 70, 8);
    EXPECT_TRUE(t.size() == 8 && t[2] == ':' && t[5] == ':') << t;
    return std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(3, 2)) * 60 + std::stoi(t.substr(6, 2));
}

TEST(StartUp, ClockDigitsFollowVirtualTime)
{
    Scenario s;  // 12:00:00
    s.advance_ms(3000);
    EXPECT_EQ(s.now().char_at(1, 70), 0xB1) << "the clock appears with the first tick";
    s.advance_ms(100);
    int first = clock_seconds(s.now());
    EXPECT_NEAR(first, 12 * 3600 + 3, 1);
    s.advance_ms(62000);
    int later = clock_seconds(s.now());
    EXPECT_NEAR(later, 12 * 3600 + 65, 1);
    EXPECT_EQ(s.now().attr_at(1, 77), 0x70);
}

TEST(StartUp, KeyDuringWelcomeEndsItAtOnceAndIsNotSeenAgain)
{
    Scenario s;
    int64_t before = s.now().time_ns;
    s.key("x");
    const auto& r = s.now();
    EXPECT_LT(r.time_ns - before, int64_t(1000) * 1000 * 1000) << "no three-second wait";
    EXPECT_TRUE(r.contains("CMOS hex dump (original)"));
    EXPECT_FALSE(r.contains("Use arrow keys"));
    EXPECT_TRUE(r.tones.empty()) << "the key reached the menu bar";
    s.advance_ms(1000);
    EXPECT_TRUE(s.now().tones.empty());
}

TEST(StartUp, HexDumpShowsTheBatteryBytesAndNever3Fh)
{
    ScenarioOptions options;
    options.battery = patterned_battery();
    Scenario s(options);
    auto at_welcome = s.battery();
    s.advance_ms(3000);
    const auto& r = s.now();
    auto b = patterned_battery();
    // The clock registers 00h-09h follow the PC's time and POST rewrites the diagnostic byte;
    // the rest comes from the file.
    for (int i = 0x0F; i < 0x3F; ++i) EXPECT_EQ(dump_cell(r, i), hex2(b[i])) << std::hex << i;
    EXPECT_EQ(dump_cell(r, 0x0E), hex2(r.cmos[0x0E]));
    EXPECT_EQ(dump_cell(r, 0x04), "12") << "hours of the PC's clock";
    EXPECT_EQ(dump_cell(r, 0x3F), "00");
    EXPECT_EQ(cells_text(r, 19, 29, 24), "CMOS hex dump (original)");
    auto now = s.battery();
    ASSERT_EQ(now.size(), 64u);
    for (int i = 0x0A; i < 0x40; ++i)
        EXPECT_EQ(now[i], at_welcome[i]) << "reading the CMOS changes nothing, " << std::hex << i;
    EXPECT_EQ(now[0x3F], 0xEE);
}

TEST(StartUp, KeyboardGetsTypematicCommand)
{
    Scenario s;
    s.advance_ms(3000);
    const auto& bytes = s.now().keyboard_bytes;
    std::vector<uint8_t> command = {0xF3, 0x00};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), command.begin(), command.end()), bytes.end());
}

TEST(StartUp, MonochromeDisplayTakesEveryAttributeFromTheMonochromeSet)
{
    ScenarioOptions options;
    options.machine_args = {"--display", "mda"};
    Scenario s(options);
    EXPECT_EQ(s.now().mode, 7);
    s.expect_screen("startup_welcome_mda");
    s.advance_ms(3100);
    const auto& r = s.now();
    EXPECT_EQ(r.attr_at(5, 5), 0x07) << "backdrop";
    EXPECT_EQ(r.attr_at(1, 70), 0x07) << "clock";
    EXPECT_EQ(r.attr_at(20, 14), 0x07) << "row labels in the menu attribute";
    EXPECT_EQ(r.attr_at(20, 18), 0x70) << "dump bytes";
    EXPECT_EQ(r.attr_at(19, 12), 0x70) << "dump frame";
    s.expect_screen("startup_mda");
}

}  // namespace
