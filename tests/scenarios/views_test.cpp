// The CMOS data view, the misc data view and the byte editor, on the default battery and on one
// with bytes that the decoders must take at face value.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/cmos_checksum.h"
#include "support/battery_image.h"

using scenario::Report;
using scenario::Scenario;
using scenario::ScenarioOptions;

namespace {

const std::string BACKDROP(8, '\xB1');

// Diskette codes 5 and 15, both fixed disks on type 15 (C: extended type 47, D: 0), base memory
// FFFFh, a mono adapter with a coprocessor, register B 26h (binary date, so the date bytes show
// digits above 9) and alarm bytes that are not BCD either. POST finds the configuration and the
// memory size wrong (30h in 0Eh); the checksum is valid.
std::vector<uint8_t> unusual_battery()
{
    std::vector<uint8_t> b = blank_battery(64, 0x26);
    b[0x01] = 0x5F;  // alarm seconds
    b[0x03] = 0x3C;  // alarm minutes
    b[0x05] = 0x1A;  // alarm hours
    b[0x10] = 0x5F;
    b[0x12] = 0xFF;
    b[0x14] = 0x32;
    b[0x15] = 0xFF;
    b[0x16] = 0xFF;
    b[0x19] = 47;
    b[0x1A] = 0;
    b[0x30] = 0x00;
    b[0x31] = 0x3C;
    b[0x32] = 0x19;
    store_cmos_checksum(b);
    return b;
}

ScenarioOptions options_for(bool unusual, bool mono)
{
    ScenarioOptions o;
    if (unusual) o.battery = unusual_battery();
    if (mono) o.machine_args = {"--display", "mda"};
    return o;
}

// Past the welcome (12:00:03 on Thursday 17 March 1994), the View pull-down open.
std::unique_ptr<Scenario> in_view_menu(ScenarioOptions options = {})
{
    auto s = std::make_unique<Scenario>(options);
    s->advance_ms(3000);
    s->key("v");
    return s;
}

// The diagnostic byte set to C0h with the byte editor (POST never reports a lost battery on
// this PC), then the View pull-down open.
std::unique_ptr<Scenario> in_view_menu_with_diagnostic_c0(ScenarioOptions options)
{
    auto s = std::make_unique<Scenario>(options);
    s->advance_ms(3000);
    s->key("s");
    s->key("e");
    for (int i = 0; i < 14; ++i) s->key("Right");
    s->keys("C0");
    s->key("Enter");
    s->advance_ms(1000);
    s->key("Left");
    return s;
}

TEST(Views, GoldenScreensOfBothViews)
{
    struct Case {
        const char* golden;
        const char* item;
        bool unusual, mono;
    };
    // clang-format off
    const Case cases[] = {
        {"view_data_vga", "c", false, false},
        {"view_data_mda", "c", false, true},
        {"view_data_unusual_vga", "c", true, false},
        {"view_data_unusual_mda", "c", true, true},
        {"view_misc_vga", "m", false, false},
        {"view_misc_mda", "m", false, true},
        {"view_misc_unusual_vga", "m", true, false},
        {"view_misc_unusual_mda", "m", true, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        auto s = c.unusual && *c.item == 'm' ? in_view_menu_with_diagnostic_c0(options_for(true, c.mono))
                                             : in_view_menu(options_for(c.unusual, c.mono));
        s->key(c.item);
        s->advance_ms(100);  // the data view's clock is drawn from the next tick on
        s->expect_screen(c.golden);
    }
}

TEST(Views, UnusualBytesAreTakenAtFaceValue)
{
    auto s = in_view_menu(options_for(true, false));
    s->key("c");
    const Report& data = s->now();
    EXPECT_EQ(cells_text(data, 5, 11, 25), "Diskette drive A:      - ");
    EXPECT_EQ(cells_text(data, 5, 36, 10), std::string(10, ' ')) << "code 5 has no text";
    EXPECT_EQ(cells_text(data, 6, 34, 12), "- " + std::string(10, ' '));
    EXPECT_EQ(cells_text(data, 7, 11, 32), "Fixed disk drive C:    - Type 47");
    EXPECT_EQ(cells_text(data, 8, 11, 30), "Fixed disk drive D:    - None ");
    EXPECT_EQ(cells_text(data, 9, 11, 32), "Base memory            - 65535K ") << "a word is a size";
    EXPECT_EQ(cells_text(data, 11, 11, 31), "Usable extended memory - 15360K");
    EXPECT_EQ(cells_text(data, 12, 11, 42), "Primary video adapter  - MDA/Hercules mono");
    EXPECT_EQ(cells_text(data, 13, 11, 29), "Math coprocessor is instaled ");
    // A binary date read as BCD: 17 is 11h, 3 stays, 94 is 5Eh.
    EXPECT_EQ(cells_text(data, 15, 11, 16), "Date - 11/03/64 ");

    s->key("x");
    s->key("m");
    const Report& misc = s->now();
    EXPECT_EQ(cells_text(misc, 7, 12, 16), "Batteries are OK");
    EXPECT_EQ(cells_text(misc, 9, 12, 29), "Configuration info is invalid");
    EXPECT_EQ(cells_text(misc, 10, 12, 27), "Memory size info is invalid");
    EXPECT_EQ(cells_text(misc, 11, 12, 19), "Fixed disk C: is OK");
    EXPECT_EQ(cells_text(misc, 15, 12, 22), "Alarm time is 20:42:65");
    EXPECT_EQ(cells_text(misc, 16, 12, 26), "Alarm (INT 4Ah) is enabled");
    EXPECT_EQ(cells_text(misc, 18, 12, 19), "Date mode is binary");
    EXPECT_EQ(cells_text(misc, 19, 12, 19), "Hours mode is 24/24");
}

// A 64 MB machine as an emulator writes it: 63 MB of extended memory is FC00h, past the signed
// range of a word. Meant so: a size is never negative, so the words read unsigned.
TEST(Views, TheDataViewShowsTheMemoryOfLargeMachinesAsSizes)
{
    ScenarioOptions o;
    std::vector<uint8_t> b = unusual_battery();
    b[0x15] = 0x80;  // 640K
    b[0x16] = 0x02;
    b[0x17] = 0x00;
    b[0x18] = 0xFC;
    b[0x30] = 0x00;
    b[0x31] = 0xFC;
    store_cmos_checksum(b);
    o.battery = b;
    auto s = in_view_menu(o);
    s->key("c");
    const Report& data = s->now();
    EXPECT_EQ(cells_text(data, 9, 11, 29), "Base memory            - 640K");
    EXPECT_EQ(cells_text(data, 10, 11, 32), "Extended memory        - 64512K ");
    EXPECT_EQ(cells_text(data, 11, 11, 32), "Usable extended memory - 64512K ");
}

TEST(Views, DiagnosticC0ShowsTheBatteryAndTheChecksumFailed)
{
    auto s = in_view_menu_with_diagnostic_c0(ScenarioOptions{});
    s->key("m");
    const Report& r = s->now();
    const char* lines[] = {"Batteries failed",       "Checksum failed",     "Configuration info is OK",
                           "Memory size info is OK", "Fixed disk C: is OK", "Time setting is OK"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cells_text(r, 7 + i, 12, int(std::string(lines[i]).size()) + 1),
                  std::string(lines[i]) + " ");
    EXPECT_TRUE(r.contains("CMOS data  (changed)"));
}

TEST(Views, DataViewRunsItsOwnClockWhileTheMainOneWaits)
{
    auto s = in_view_menu();
    s->key("c");
    s->advance_ms(100);
    const Report& open = s->now();
    EXPECT_EQ(cells_text(open, 1, 70, 8), BACKDROP) << "the main clock gave way";
    EXPECT_EQ(cells_text(open, 14, 11, 6), "Time -");
    std::string first = cells_text(open, 14, 18, 8);
    EXPECT_EQ(first.substr(0, 6), "12:00:");
    EXPECT_EQ(open.attr_at(14, 18), 0x6F);

    s->advance_ms(2000);
    EXPECT_NE(cells_text(s->now(), 14, 18, 8), first) << "the view's clock runs";
    EXPECT_EQ(cells_text(s->now(), 1, 70, 8), BACKDROP);

    s->key("x");
    s->advance_ms(100);
    const Report& closed = s->now();
    EXPECT_FALSE(closed.contains("Time -"));
    std::string back = cells_text(closed, 1, 70, 8);
    EXPECT_EQ(back.substr(0, 6), "12:00:");
    EXPECT_EQ(closed.attr_at(1, 70), 0x70);
    s->advance_ms(2000);
    EXPECT_NE(cells_text(s->now(), 1, 70, 8), back) << "the main clock runs again";
    EXPECT_EQ(cells_text(s->now(), 14, 18, 8), cells_text(closed, 14, 18, 8))
        << "nothing ticks where the view was";
}

TEST(Views, WithTheClockOffTheDataViewLeavesNoClockRunning)
{
    auto s = std::make_unique<Scenario>();
    s->advance_ms(3000);
    s->key("c");
    s->key("c");  // Clock OFF
    s->key("Left");
    s->key("Left");  // View
    s->key("c");
    s->advance_ms(1100);
    EXPECT_EQ(cells_text(s->now(), 14, 18, 6), "12:00:") << "the view still has its clock";
    EXPECT_EQ(cells_text(s->now(), 1, 70, 8), BACKDROP);

    s->key("x");
    const std::vector<uint16_t> after = s->now().cells;
    s->advance_ms(3000);
    EXPECT_EQ(s->now().cells, after) << "no clock anywhere on the screen";
    EXPECT_EQ(cells_text(s->now(), 1, 70, 8), BACKDROP);
}

TEST(Views, AfterTheEditorTheTitleSaysChanged)
{
    auto s = std::make_unique<Scenario>();
    s->advance_ms(3000);
    s->key("s");
    s->key("e");
    s->key("Enter");
    s->advance_ms(1000);
    s->key("Left");  // View
    s->key("c");
    EXPECT_TRUE(s->now().contains("CMOS data  (changed)"));
}

// Past the welcome, in the byte editor.
std::unique_ptr<Scenario> in_editor(ScenarioOptions options = {})
{
    auto s = std::make_unique<Scenario>(options);
    s->advance_ms(3000);
    s->key("s");
    s->key("e");
    return s;
}

TEST(ByteEditor, HelpWindowAndStatusTitle)
{
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "mda" : "vga");
        auto s = in_editor(options_for(false, mono));
        for (int i = 0; i < 14; ++i) s->key("Right");
        const Report& r = s->now();
        EXPECT_EQ(cells_text(r, 24, 13, 18), "\xB5 Byte: 0E hex -\x10 ");
        EXPECT_EQ(r.cursor_row, 20);
        EXPECT_EQ(r.cursor_col, 18 + 3 * 14);
        EXPECT_TRUE(r.cursor_visible);
        EXPECT_EQ(r.cursor_start, 0);
        s->expect_screen(mono ? "editor_help_mda" : "editor_help_vga");
    }
}

TEST(ByteEditor, EnterWritesTheChipAndTheBatteryButNot3Fh)
{
    auto s = in_editor();
    const uint8_t chip_3f = s->now().cmos[0x3F];
    const uint8_t battery_3f = s->battery()[0x3F];
    s->key("Down");
    s->key("Right");
    s->key("Right");
    s->key("Right");
    s->key("Right");
    s->keys("41");  // 14h: one diskette drive, EGA/VGA, no coprocessor
    s->key("End");
    s->keys("99");
    s->key("Enter");
    EXPECT_EQ(cells_text(s->now(), 0, 58, 4), "Done");
    s->advance_ms(1000);
    const Report& r = s->now();
    EXPECT_FALSE(r.cursor_visible);
    EXPECT_EQ(r.cmos[0x14], 0x41);
    EXPECT_EQ(s->battery()[0x14], 0x41);
    const unsigned sum = cmos_checksum(r.cmos.data());
    EXPECT_EQ(r.cmos[0x2E], sum >> 8);
    EXPECT_EQ(r.cmos[0x2F], sum & 0xFF);
    EXPECT_EQ(s->battery()[0x2F], sum & 0xFF);
    EXPECT_EQ(dump_cell(r, 0x3F), "99") << "the image has it";
    EXPECT_EQ(r.cmos[0x3F], chip_3f) << "the chip does not";
    EXPECT_EQ(s->battery()[0x3F], battery_3f);
    EXPECT_TRUE(r.contains("CMOS hex dump  (changed)"));
    EXPECT_FALSE(r.contains("Use arrows, Home and End keys"));
}

TEST(ByteEditor, EscRedrawsTheOldBytes)
{
    auto s = in_editor();
    const auto battery = s->battery();
    const std::string old = dump_cell(s->now(), 0x10);
    s->key("Down");
    s->keys("ab");
    s->key("c");
    EXPECT_EQ(dump_cell(s->now(), 0x10), "AB");
    EXPECT_EQ(dump_cell(s->now(), 0x11).substr(0, 1), "C");
    s->key("Esc");
    EXPECT_EQ(cells_text(s->now(), 0, 58, 7), "Aborted");
    s->advance_ms(1000);
    const Report& r = s->now();
    EXPECT_EQ(dump_cell(r, 0x10), old);
    EXPECT_EQ(dump_cell(r, 0x11), "00");
    EXPECT_EQ(r.cmos[0x10], battery[0x10]);
    EXPECT_EQ(s->battery(), battery);
    EXPECT_TRUE(r.contains("CMOS hex dump (original)"));
    EXPECT_FALSE(r.cursor_visible);
}

}  // namespace
