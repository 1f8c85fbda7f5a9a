#include "bios_test_fixture.h"

namespace bios_test {
namespace {

struct DiskBiosTest : BiosTest {
    pc::Registers parameters(uint8_t drive) { return call(0x13, 0x0800, 0, 0, drive); }
};

TEST_F(DiskBiosTest, FixedDiskParametersEncodeTheGeometry) {
    struct Case {
        pc::FixedDisk disk;
        uint16_t cx;
        uint8_t dh;
    };
    const Case cases[] = {
        {{977, 5, 17}, 0xD0D1, 4},   // 976 = 3D0h: CH D0h, bits 8-9 in CL's top bits
        {{357, 5, 17}, 0x6451, 4},   // 356 = 164h
        {{256, 16, 63}, 0xFF3F, 15},
        {{1024, 16, 63}, 0xFFFF, 15},
        {{2000, 16, 63}, 0xFFFF, 15},  // beyond ten bits: the first 1024 cylinders
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disk.cylinders);
        config_.fixed_disks = {c.disk};
        boot();
        pc::Registers r = parameters(0x80);
        EXPECT_FALSE(r.carry());
        EXPECT_EQ(r.ah(), 0);
        EXPECT_EQ(r.cx, c.cx);
        EXPECT_EQ(r.dh(), c.dh);
        EXPECT_EQ(r.dl(), 1);
    }
}

TEST_F(DiskBiosTest, ADriveBeyondTheDisksIsAnError) {
    boot();
    pc::Registers r = parameters(0x81);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ah(), 0x07);
    EXPECT_EQ(r.dl(), 1);
    EXPECT_EQ(call(0x13, 0x0100, 0, 0, 0x80).al(), 0x07);  // the last status

    config_.fixed_disks = {{977, 5, 17}, {615, 4, 17}};
    boot();
    EXPECT_EQ(bda8(pc::bda::FIXED_DISKS), 2);
    r = parameters(0x81);
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.cx, 0x6691);  // 614 = 266h
    EXPECT_EQ(r.dh(), 3);
    EXPECT_EQ(r.dl(), 2);

    config_.fixed_disks = {};
    boot();
    EXPECT_EQ(bda8(pc::bda::FIXED_DISKS), 0);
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

    boot([](std::vector<uint8_t>& c) { c[0x10] = 0x10; c[0x14] = 0x01; });  // 360K A: alone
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
