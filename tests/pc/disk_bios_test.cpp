#include "bios_test_fixture.h"
#include "pc/rtc.h"

namespace bios_test {
namespace {

struct DiskBiosTest : BiosTest {
    pc::Registers parameters(uint8_t drive) { return call(0x13, 0x0800, 0, 0, drive); }
};

TEST_F(DiskBiosTest, FixedDisksAreTheCmosTypesOfTheTable) {
    struct Drive {
        bool present;
        uint16_t
            cx;  // highest cylinder (the count less 2): CH its low byte, CL bits 6-7 its bits 8-9; sectors
        uint8_t dh;  // highest head
    };
    struct Case {
        const char* what;
        uint8_t types, ext_c, ext_d;
        int count;
        Drive c, d;
    };
    // clang-format off
    const Case cases[] = {
        {"type 17 through the extended byte", 0xF0, 17, 0, 1, {true, 0xCFD1, 4}, {false, 0, 0}},  // 977 - 2 = 3CFh
        {"type 2 alone", 0x20, 0, 0, 1, {true, 0x6591, 3}, {false, 0, 0}},                       // 613 = 265h
        {"types 1 and 2", 0x12, 0, 0, 2, {true, 0x3051, 3}, {true, 0x6591, 3}},            // 304 = 130h
        {"the largest count, 1024", 0xFF, 19, 9, 2, {true, 0xFED1, 6}, {true, 0x82D1, 14}},  // 1022, 898
        {"reserved type 15", 0xF0, 15, 0, 0, {false, 0, 0}, {false, 0, 0}},
        {"a type the table does not hold", 0xF0, 47, 0, 0, {false, 0, 0}, {false, 0, 0}},
        {"a drive D: behind no drive C:", 0x0E, 0, 0, 0, {false, 0, 0}, {false, 0, 0}},
        {"no types", 0x00, 0, 0, 0, {false, 0, 0}, {false, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot([&](std::vector<uint8_t>& cmos) {
            cmos[0x12] = c.types;
            cmos[0x19] = c.ext_c;
            cmos[0x1A] = c.ext_d;
        });
        EXPECT_EQ(bda8(pc::bda::FIXED_DISKS), c.count);
        for (int i = 0; i < 2; ++i) {
            const Drive& drive = i == 0 ? c.c : c.d;
            pc::Registers r = parameters(uint8_t(0x80 + i));
            EXPECT_EQ(r.dl(), c.count) << "drive " << i;
            EXPECT_EQ(r.carry(), !drive.present) << "drive " << i;
            if (!drive.present) {
                EXPECT_EQ(r.ah(), 0x07);
                EXPECT_EQ(call(0x13, 0x0100, 0, 0, uint16_t(0x80 + i)).al(), 0x07) << "the last status";
                continue;
            }
            EXPECT_EQ(r.ah(), 0);
            EXPECT_EQ(r.cx, drive.cx) << "drive " << i;
            EXPECT_EQ(r.dh(), drive.dh) << "drive " << i;
        }
    }
}

TEST_F(DiskBiosTest, TheDisksAreThoseOfTheLastPost) {
    boot();
    m().rtc().write(0x12, 0x00);  // a setup program's change takes effect at the next boot
    EXPECT_FALSE(parameters(0x80).carry());
    m().power_on();
    EXPECT_TRUE(parameters(0x80).carry());
}

TEST_F(DiskBiosTest, DiskettesFromTheCmosTypes) {
    // The typical CMOS: 1.44M A:, 1.2M B:.
    boot();
    pc::Registers r = parameters(0x00);
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.bl(), 4);
    EXPECT_EQ(r.cx, 0x4F12);
    EXPECT_EQ(r.dx, 0x0102);
    EXPECT_EQ(r.es, 0xF000);
    EXPECT_EQ(m().memory().peek8(r.es, uint16_t(r.di + 4)), 18);  // sectors per track in its table
    r = parameters(0x01);
    EXPECT_EQ(r.bl(), 2);
    EXPECT_EQ(r.cx, 0x4F0F);
    EXPECT_EQ(m().memory().peek8(r.es, uint16_t(r.di + 4)), 15);
    // INT 1Eh: drive A:'s parameters.
    const pc::FarAddress table = m().vector(0x1E);
    EXPECT_EQ(m().memory().peek8(table.segment, uint16_t(table.offset + 4)), 18);

    boot([](std::vector<uint8_t>& c) {
        c[0x10] = 0x10;
        c[0x14] = 0x01;
    });  // 360K A: alone
    r = parameters(0x00);
    EXPECT_EQ(r.cx, 0x2709);
    EXPECT_EQ(r.dx, 0x0101);
    r = parameters(0x01);  // no drive B:
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.dx, 0x0001);
}

}  // namespace
}  // namespace bios_test
