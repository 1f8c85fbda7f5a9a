#include "bios_test_fixture.h"
#include "pc/devices/rtc.h"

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
        {"a type the table does not hold", 0xF0, 46, 0, 0, {false, 0, 0}, {false, 0, 0}},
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

// A type-47 geometry as emulators write it into CMOS: cylinders, heads, precompensation
// (FFFFh none), control byte (08h for more than 8 heads), landing zone, sectors per track.
struct UserGeometry {
    uint16_t cylinders;
    uint8_t heads;
    uint8_t sectors;
};

void put_user_geometry(std::vector<uint8_t>& cmos, int base, const UserGeometry& g) {
    const uint8_t bytes[9] = {uint8_t(g.cylinders),
                              uint8_t(g.cylinders >> 8),
                              g.heads,
                              0xFF,
                              0xFF,
                              uint8_t(g.heads > 8 ? 0xC8 : 0xC0),
                              uint8_t(g.cylinders),
                              uint8_t(g.cylinders >> 8),
                              g.sectors};
    for (int i = 0; i < 9; ++i) cmos[size_t(base + i)] = bytes[i];
}

TEST_F(DiskBiosTest, Type47DrivesAnswerFromTheirCmosGeometry) {
    struct Case {
        const char* what;
        UserGeometry c, d;
        int count;
        uint16_t cx_c;  // highest cylinder (count less 2) and sectors, of the translated geometry
        uint8_t dh_c;
        uint16_t cx_d;
        uint8_t dh_d;
    };
    // clang-format off
    const Case cases[] = {
        {"1024/16/63 and 615/4/17", {1024, 16, 63}, {615, 4, 17}, 2, 0xFEFF, 15, 0x6591, 3},
        // Above 1024 cylinders, translated: the heads doubled until the cylinders fit.
        {"2000/16/63 as 1000/32, 1024/16/63", {2000, 16, 63}, {1024, 16, 63}, 2, 0xE6FF, 31, 0xFEFF, 15},
        {"16383/16/63 as 1024/255", {16383, 16, 63}, {306, 4, 17}, 2, 0xFEFF, 254, 0x3051, 3},
        {"D: without a geometry; 4161/16/63 as 520/128", {4161, 16, 63}, {0, 0, 0}, 1, 0x06BF, 127, 0, 0},
        {"1025 cylinders as 512/32", {1025, 16, 17}, {1023, 15, 17}, 2, 0xFE51, 31, 0xFDD1, 14},
        {"C: without heads is no drive, nor is D: behind it", {1024, 0, 63}, {615, 4, 17}, 0, 0, 0, 0, 0},
        {"C: without sectors is no drive", {1024, 16, 0}, {615, 4, 17}, 0, 0, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot([&](std::vector<uint8_t>& cmos) {
            cmos[0x12] = 0xFF;
            cmos[0x19] = 47;
            cmos[0x1A] = 47;
            put_user_geometry(cmos, 0x1B, c.c);
            put_user_geometry(cmos, 0x24, c.d);
            store_cmos_checksum(cmos);
        });
        EXPECT_EQ(bda8(pc::bda::FIXED_DISKS), c.count);
        for (int i = 0; i < 2; ++i) {
            pc::Registers r = parameters(uint8_t(0x80 + i));
            EXPECT_EQ(r.carry(), i >= c.count) << "drive " << i;
            if (i >= c.count) continue;
            EXPECT_EQ(r.cx, i == 0 ? c.cx_c : c.cx_d) << "drive " << i;
            EXPECT_EQ(r.dh(), i == 0 ? c.dh_c : c.dh_d) << "drive " << i;
            EXPECT_EQ(r.dl(), c.count);
        }
    }
}

TEST_F(DiskBiosTest, Type47EntriesAreBuiltInRamWhereTheVectorsPoint) {
    boot([](std::vector<uint8_t>& cmos) {
        cmos[0x12] = 0xFF;
        cmos[0x19] = 47;
        cmos[0x1A] = 47;
        put_user_geometry(cmos, 0x1B, {1024, 16, 63});
        put_user_geometry(cmos, 0x24, {615, 4, 17});
        cmos[0x1E] = 0x2C;  // C:'s precompensation 012Ch
        cmos[0x1F] = 0x01;
        store_cmos_checksum(cmos);
    });
    auto entry = [&](uint8_t vector) {
        const pc::FarAddress at = m().vector(vector);
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 16; ++i) bytes.push_back(m().memory().peek8(at.segment, uint16_t(at.offset + i)));
        return bytes;
    };
    EXPECT_EQ(m().vector(0x41), (pc::FarAddress{0x0000, 0x0300}));
    EXPECT_EQ(entry(0x41),
              (std::vector<uint8_t>{0x00, 0x04, 16, 0, 0, 0x2C, 0x01, 0, 0xC8, 0, 0, 0, 0x00, 0x04, 63, 0}));
    EXPECT_EQ(m().vector(0x46), (pc::FarAddress{0x0000, 0x0310}));
    EXPECT_EQ(entry(0x46),
              (std::vector<uint8_t>{0x67, 0x02, 4, 0, 0, 0xFF, 0xFF, 0, 0xC0, 0, 0, 0, 0x67, 0x02, 17, 0}));

    // A change of the geometry counts from the next POST on, as a change of type does.
    m().rtc().write(0x1D, 8);
    EXPECT_EQ(parameters(0x80).dh(), 15);
    m().power_on();
    EXPECT_EQ(parameters(0x80).dh(), 7);
    EXPECT_EQ(entry(0x41)[2], 8);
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
