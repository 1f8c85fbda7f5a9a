// The disk views on the real program: the fixed-disk table paged through, DOS's and the
// BIOS's geometry of C: and D: with one disk, two disks, a logical D: and no D:.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "support/cmos_checksum.h"

using scenario::Scenario;
using scenario::ScenarioOptions;

namespace {

// The typical 386 AT's CMOS (type 17 on C: through the extended byte) with other fixed-disk
// types and a checksum that matches them.
std::vector<uint8_t> cmos_with_disks(uint8_t types, uint8_t ext_c, uint8_t ext_d)
{
    std::vector<uint8_t> b(64, 0);
    b[0x0A] = 0x26;
    b[0x0B] = 0x02;
    b[0x0D] = 0x80;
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
