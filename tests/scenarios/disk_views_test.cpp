// The disk views on the real program: the fixed-disk table paged through, DOS's and the
// BIOS's geometry of C: and D: with one disk, two disks, a logical D: and no D:.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/cmos_checksum.h"
#include "support/battery_image.h"

using scenario::Scenario;
using scenario::ScenarioOptions;

namespace {

// The typical 386 AT's CMOS (type 17 on C: through the extended byte) with other fixed-disk
// types and a checksum that matches them.
std::vector<uint8_t> cmos_with_disks(uint8_t types, uint8_t ext_c, uint8_t ext_d)
{
    std::vector<uint8_t> b = blank_battery();
    b[0x10] = 0x42;
    b[0x12] = types;
    b[0x14] = 0x43;
    b[0x15] = 0x80;
    b[0x16] = 0x02;
    b[0x18] = 0x0C;
    b[0x19] = ext_c;
    b[0x1A] = ext_d;
    store_cmos_checksum(b);
    b[0x31] = 0x0C;
    b[0x32] = 0x19;
    b[0x33] = 0x80;
    return b;
}

// Both drives of the user-defined type 47, as emulators write them: C: 1024/16/63 and D:
// 615/4/17, the geometry in CMOS 1Bh-23h and 24h-2Ch (precompensation FFFFh, none; the control
// byte with 08h for more than 8 heads; the landing zone at the last cylinder).
std::vector<uint8_t> cmos_with_type_47_disks()
{
    std::vector<uint8_t> b = cmos_with_disks(0xFF, 47, 47);
    const uint8_t c[9] = {0x00, 0x04, 16, 0xFF, 0xFF, 0xC8, 0x00, 0x04, 63};
    const uint8_t d[9] = {0x67, 0x02, 4, 0xFF, 0xFF, 0xC0, 0x67, 0x02, 17};
    for (int i = 0; i < 9; ++i) {
        b[size_t(0x1B + i)] = c[i];
        b[size_t(0x24 + i)] = d[i];
    }
    store_cmos_checksum(b);
    return b;
}

// Type 47 above 1024 cylinders, as Bochs and QEMU store their larger disks: C: 2000/16/63, D:
// 4161/16/63.
std::vector<uint8_t> cmos_with_large_type_47_disks()
{
    std::vector<uint8_t> b = cmos_with_disks(0xFF, 47, 47);
    const uint8_t c[9] = {0xD0, 0x07, 16, 0xFF, 0xFF, 0xC8, 0xD0, 0x07, 63};
    const uint8_t d[9] = {0x41, 0x10, 16, 0xFF, 0xFF, 0xC8, 0x41, 0x10, 63};
    for (int i = 0; i < 9; ++i) {
        b[size_t(0x1B + i)] = c[i];
        b[size_t(0x24 + i)] = d[i];
    }
    store_cmos_checksum(b);
    return b;
}

// Past the welcome, with the View pull-down open.
std::unique_ptr<Scenario> in_view_menu(const ScenarioOptions& options = {})
{
    auto s = std::make_unique<Scenario>(options);
    s->advance_ms(3000);
    s->key("v");
    return s;
}

// A directory for D: beside C:'s. (Appended: GCC 12 at -O3 takes assigning "CD" over the
// default for a read of an uninitialised byte.)
ScenarioOptions with_drive_d()
{
    ScenarioOptions o;
    o.drives += 'D';
    return o;
}

// The view's window is gone and the View pull-down is back.
void expect_view_closed(const Scenario& s, const char* text_of_the_view)
{
    EXPECT_FALSE(s.now().contains(text_of_the_view));
    EXPECT_TRUE(s.now().contains("║ Disk table view ║"));
    EXPECT_TRUE(s.now().contains("║ BIOS disk data  ║"));
}

ScenarioOptions monochrome()
{
    ScenarioOptions o;
    o.machine_args = {"--display", "mda"};
    return o;
}

TEST(DiskTableView, PagesThroughTheTypesAndBack)
{
    auto s = in_view_menu();
    s->key("d");
    s->expect_screen("disk_table_first");
    for (int i = 0; i < 4; ++i) s->key("PgDn");
    s->expect_screen("disk_table_13");
    s->key("PgDn");
    EXPECT_TRUE(s->now().contains("TYPE 016      ")) << "no trace of \"Reserved\"";
    s->key("End");
    s->expect_screen("disk_table_last");
    s->key("PgUp");
    s->key("Home");
    s->expect_screen("disk_table_first");
    s->key("Esc");
    expect_view_closed(*s, "Use PgUp, PgDn, Home and End");
}

TEST(DiskTableView, Monochrome)
{
    auto s = in_view_menu(monochrome());
    s->key("d");
    s->expect_screen("disk_table_first_mda");
    s->key("End");
    s->expect_screen("disk_table_last_mda");
}

// INT 41h and 46h point at the entries POST built in RAM (0000:0300 and 0000:0310); the view
// takes each table as starting 46 entries before, so type 47 shows both drives' entries.
TEST(DiskTableView, TheType47PageShowsTheEntriesBuiltFromCmos)
{
    ScenarioOptions o;
    o.battery = cmos_with_type_47_disks();
    auto s = in_view_menu(o);
    s->key("d");
    EXPECT_TRUE(s->now().contains("Drive C: (0000:0020)")) << s->now().row_text(4);
    EXPECT_TRUE(s->now().contains("Drive D: (0000:0030)")) << s->now().row_text(4);
    for (int i = 0; i < 15; ++i) s->key("PgDn");
    s->expect_screen("disk_table_type47");
    // Type 47 is the middle block: its values on screen rows 12 to 16.
    EXPECT_NE(s->now().row_text(12).find("Cylinders : 1024      Cylinders : 0615"), std::string::npos)
        << s->now().row_text(12);
    EXPECT_NE(s->now().row_text(13).find("Heads     : 16        Heads     : 04"), std::string::npos);
    EXPECT_NE(s->now().row_text(14).find("Sectors   : 63        Sectors   : 17"), std::string::npos);
    EXPECT_NE(s->now().row_text(15).find("Pre-comp. : -0001     Pre-comp. : -0001"), std::string::npos);
    EXPECT_NE(s->now().row_text(16).find("Size (Kb) : 516096    Size (Kb) : 020910"), std::string::npos);
}

// Meant so: the view judges a type-47 entry by the same test as the table's types, so a disk
// of more cylinders than the AT's types have (an emulator's 4096) shows zeros on its page; the
// DOS disk data view shows it, in the geometry the BIOS translates it to (64 heads of 1024).
TEST(DiskTableView, AType47EntryOfMoreThan2048CylindersShowsZeros)
{
    ScenarioOptions o;
    std::vector<uint8_t> b = cmos_with_type_47_disks();
    b[0x1B] = 0x00;  // C: 4096 cylinders
    b[0x1C] = 0x10;
    store_cmos_checksum(b);
    o.battery = b;
    auto s = in_view_menu(o);
    s->key("d");
    for (int i = 0; i < 15; ++i) s->key("PgDn");
    EXPECT_NE(s->now().row_text(12).find("Cylinders : 0000      Cylinders : 0615"), std::string::npos)
        << s->now().golden_text();
    EXPECT_NE(s->now().row_text(16).find("Size (Kb) : 000000    Size (Kb) : 020910"), std::string::npos);
    s->key("Esc");
    s->key("o");
    EXPECT_TRUE(s->now().contains("Cylinders     : 1024")) << s->now().golden_text();
    EXPECT_TRUE(s->now().contains("Heads         : 64")) << s->now().golden_text();
}

TEST(DosDiskView, TwoType47Disks)
{
    ScenarioOptions o = with_drive_d();
    o.battery = cmos_with_type_47_disks();
    auto s = in_view_menu(o);
    s->key("o");
    s->expect_screen("disk_dos_type47");
    EXPECT_TRUE(s->now().contains("Fixed disk C:"));
    EXPECT_TRUE(s->now().contains("Cylinders     : 1024"));
    EXPECT_TRUE(s->now().contains("Heads         : 16"));
    EXPECT_TRUE(s->now().contains("Sectors/track : 63"));
    EXPECT_TRUE(s->now().contains("Fixed disk D: "));
    EXPECT_TRUE(s->now().contains("Cylinders     : 0615"));
    EXPECT_TRUE(s->now().contains("Heads         : 04"));
    EXPECT_TRUE(s->now().contains("Sectors/track : 17"));
}

TEST(DosDiskView, ALogicalDriveD)
{
    auto s = in_view_menu(with_drive_d());
    s->key("o");
    s->expect_screen("disk_dos_logical");
    s->key("x");
    expect_view_closed(*s, "Fixed disk (logical) D:");
}

TEST(DosDiskView, TwoCmosDisks)
{
    ScenarioOptions o = with_drive_d();
    o.battery = cmos_with_disks(0xF9, 17, 0);  // D: type 9
    auto s = in_view_menu(o);
    s->key("o");
    s->expect_screen("disk_dos_two_disks");
}

TEST(DosDiskView, TheLogicalMarkFollowsTheLowNibbleOfTheDiskTypes)
{
    struct Case {
        uint8_t types, ext_d;
        const char* heading;
        const char* cylinders;
    };
    // clang-format off
    const Case cases[] = {
        {0x20, 0, "Fixed disk (logical) D:", "Cylinders     : 0615"},
        {0x21, 0, "Fixed disk D:   ", "Cylinders     : 0306"},
        // The nibble says "see the extended byte", which names no drive: D: is a partition of
        // C:'s disk, yet the nibble is not 0.
        {0x2F, 0, "Fixed disk D:   ", "Cylinders     : 0615"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.types));
        ScenarioOptions o = with_drive_d();
        o.battery = cmos_with_disks(c.types, 0, c.ext_d);
        auto s = in_view_menu(o);
        s->key("o");
        // Screen rows 12 and 13: D:'s heading and its cylinders.
        EXPECT_NE(s->now().row_text(12).find(std::string("║ ") + c.heading), std::string::npos)
            << s->now().row_text(12);
        EXPECT_NE(s->now().row_text(13).find(c.cylinders), std::string::npos) << s->now().row_text(13);
    }
}

TEST(DosDiskView, NoDriveD)
{
    auto s = in_view_menu(monochrome());
    s->key("o");
    s->expect_screen("disk_dos_no_d_mda");
}

TEST(BiosDiskView, OneDisk)
{
    auto s = in_view_menu();
    s->key("b");
    s->expect_screen("disk_bios_one");
    s->key("x");
    expect_view_closed(*s, "(physical)");
}

TEST(BiosDiskView, TwoDisks)
{
    ScenarioOptions o = monochrome();
    o.battery = cmos_with_disks(0x12, 0, 0);  // types 1 and 2
    auto s = in_view_menu(o);
    s->key("b");
    s->expect_screen("disk_bios_two_mda");
}

// The highest cylinder, as the BIOS gives it for every type: the count less 2.
TEST(BiosDiskView, TwoType47Disks)
{
    ScenarioOptions o;
    o.battery = cmos_with_type_47_disks();
    auto s = in_view_menu(o);
    s->key("b");
    s->expect_screen("disk_bios_type47");
    EXPECT_NE(s->now().row_text(9).find("Cylinders       : 1022 "), std::string::npos)
        << s->now().row_text(9);
    EXPECT_NE(s->now().row_text(10).find("Heads           : 16 "), std::string::npos);
    EXPECT_NE(s->now().row_text(11).find("Sectors/track   : 63 "), std::string::npos);
    EXPECT_NE(s->now().row_text(14).find("Cylinders       : 613 "), std::string::npos)
        << s->now().row_text(14);
    EXPECT_NE(s->now().row_text(15).find("Heads           : 4 "), std::string::npos);
    EXPECT_NE(s->now().row_text(16).find("Sectors/track   : 17 "), std::string::npos);
}

// Disks above 1024 cylinders: the BIOS answers their translated geometry (the heads doubled
// until the cylinders fit), and DOS knows them by the same, so both views tell one disk: DOS the
// cylinders' count, the BIOS the highest (two below it).
TEST(DiskViews, BiosAndDosAgreeOnDisksAbove1024Cylinders)
{
    ScenarioOptions o = with_drive_d();
    o.battery = cmos_with_large_type_47_disks();
    auto s = in_view_menu(o);
    s->key("o");
    EXPECT_NE(s->now().row_text(8).find("Cylinders     : 1000"), std::string::npos) << s->now().row_text(8);
    EXPECT_NE(s->now().row_text(9).find("Heads         : 32"), std::string::npos) << s->now().row_text(9);
    EXPECT_NE(s->now().row_text(10).find("Sectors/track : 63"), std::string::npos) << s->now().row_text(10);
    EXPECT_NE(s->now().row_text(13).find("Cylinders     : 0520"), std::string::npos) << s->now().row_text(13);
    EXPECT_NE(s->now().row_text(14).find("Heads         : 128"), std::string::npos) << s->now().row_text(14);
    EXPECT_NE(s->now().row_text(15).find("Sectors/track : 63"), std::string::npos) << s->now().row_text(15);
    s->key("x");

    s->key("v");
    s->key("b");
    EXPECT_NE(s->now().row_text(9).find("Cylinders       : 998 "), std::string::npos) << s->now().row_text(9);
    EXPECT_NE(s->now().row_text(10).find("Heads           : 32 "), std::string::npos);
    EXPECT_NE(s->now().row_text(11).find("Sectors/track   : 63 "), std::string::npos);
    EXPECT_NE(s->now().row_text(14).find("Cylinders       : 518 "), std::string::npos) << s->now().row_text(14);
    EXPECT_NE(s->now().row_text(15).find("Heads           : 128 "), std::string::npos);
    EXPECT_NE(s->now().row_text(16).find("Sectors/track   : 63 "), std::string::npos);
}

TEST(BiosDiskView, NoDiskInTheCmos)
{
    ScenarioOptions o;
    o.battery = cmos_with_disks(0x00, 0, 0);
    auto s = in_view_menu(o);
    s->key("b");
    EXPECT_TRUE(s->now().contains("Disk controller is reports error."));
    EXPECT_FALSE(s->now().contains("Fixed disk C:"));
    s->key("x");
    expect_view_closed(*s, "Disk controller is reports error.");
}

}  // namespace
