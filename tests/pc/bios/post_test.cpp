#include "bios_test_fixture.h"
#include "pc/bios/disk_table.h"
#include "pc/devices/rtc.h"
#include "pc/devices/timer.h"

namespace bios_test {
namespace {

using pc::DisplayKind;
namespace bda = pc::bda;

TEST_F(BiosTest, DataAreaAfterPostFollowsTheDisplay) {
    struct Case {
        DisplayKind kind;
        int rows;
        uint8_t mode;
        uint8_t rows_minus_one;  // 40:84h
        uint8_t char_height;     // 40:85h
        uint16_t page_size;
        uint16_t crtc_base;
        uint16_t cursor_shape;
        uint16_t video_bits;  // equipment word bits 4-5
        uint16_t segment;
    };
    // clang-format off
    const Case cases[] = {
        {DisplayKind::vga, 25, 3, 24, 16, 0x1000, 0x3D4, 0x0607, 0x20, 0xB800},
        {DisplayKind::vga, 50, 3, 49, 8, 0x2000, 0x3D4, 0x0607, 0x20, 0xB800},
        {DisplayKind::vga, 43, 3, 42, 8, 0x1B00, 0x3D4, 0x0607, 0x20, 0xB800},
        {DisplayKind::ega, 43, 3, 42, 8, 0x1B00, 0x3D4, 0x0607, 0x20, 0xB800},
        {DisplayKind::ega, 25, 3, 24, 14, 0x1000, 0x3D4, 0x0607, 0x20, 0xB800},
        {DisplayKind::mcga, 25, 3, 24, 16, 0x1000, 0x3D4, 0x0607, 0x20, 0xB800},
        {DisplayKind::cga, 25, 3, 0, 8, 0x1000, 0x3D4, 0x0607, 0x20, 0xB800},
        {DisplayKind::cga, 50, 3, 0, 8, 0x1000, 0x3D4, 0x0607, 0x20, 0xB800},  // no 50 rows on a CGA
        {DisplayKind::mda, 25, 7, 0, 14, 0x1000, 0x3B4, 0x0B0C, 0x30, 0xB000},
        {DisplayKind::hercules, 25, 7, 0, 14, 0x1000, 0x3B4, 0x0B0C, 0x30, 0xB000},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.rows);
        // Video memory holds something before: POST must clear it.
        boot(c.kind, c.rows);
        EXPECT_EQ(bda8(bda::VIDEO_MODE), c.mode);
        EXPECT_EQ(bda16(bda::COLUMNS), 80);
        EXPECT_EQ(bda8(bda::ROWS_MINUS_ONE), c.rows_minus_one);
        EXPECT_EQ(bda8(bda::CHAR_HEIGHT), c.char_height);
        EXPECT_EQ(bda16(bda::PAGE_SIZE), c.page_size);
        EXPECT_EQ(bda16(bda::PAGE_OFFSET), 0);
        EXPECT_EQ(bda8(bda::ACTIVE_PAGE), 0);
        EXPECT_EQ(bda16(bda::CRTC_BASE), c.crtc_base);
        EXPECT_EQ(bda16(bda::CURSOR_SHAPE), c.cursor_shape);
        EXPECT_EQ(bda16(bda::CURSOR_POSITIONS), 0);
        EXPECT_EQ(bda16(bda::EQUIPMENT) & 0x30, c.video_bits);

        pc::Registers r = call(0x10, 0x0F00);
        EXPECT_EQ(r.al(), c.mode);
        EXPECT_EQ(r.ah(), 80);
        EXPECT_EQ(r.bh(), 0);

        pc::VideoView v = m().video_view();
        EXPECT_EQ(v.mode, c.mode);
        EXPECT_EQ(v.monochrome, c.mode == 7);
        EXPECT_EQ(v.rows, c.rows_minus_one ? c.rows_minus_one + 1 : 25);
        EXPECT_EQ(v.cols, 80);
        EXPECT_TRUE(v.text_mode);
        EXPECT_EQ(v.cursor_start, c.cursor_shape >> 8);
        EXPECT_EQ(v.cursor_end, c.cursor_shape & 0xFF);
        // The whole visible screen is blank, and the cells are read where the mode keeps them.
        for (uint16_t cell : v.cells) ASSERT_EQ(cell, 0x0720);
        m().memory().poke16(c.segment, 2 * 81, 0x7041);
        EXPECT_EQ(cell(1, 1), 0x7041);
    }
}

TEST_F(BiosTest, DataAreaKeyboardMemoryAndTimeFields) {
    boot();
    EXPECT_EQ(bda16(bda::MEMORY_SIZE), 640);
    EXPECT_EQ(call(0x12, 0).ax, 640);
    EXPECT_EQ(bda16(bda::KEYBOARD_HEAD), 0x1E);
    EXPECT_EQ(bda16(bda::KEYBOARD_TAIL), 0x1E);
    EXPECT_EQ(bda16(bda::KEYBOARD_START), 0x1E);
    EXPECT_EQ(bda16(bda::KEYBOARD_END), 0x3E);
    EXPECT_EQ(bda8(bda::KEYBOARD_FLAGS), 0);
    EXPECT_EQ(bda8(bda::MIDNIGHT), 0);
    EXPECT_EQ(bda16(bda::RESET_FLAG), 0);
    EXPECT_EQ(bda8(bda::FIXED_DISKS), 1);
    // Noon: 43,200 s of 1,193,182 / 65,536 ticks.
    EXPECT_EQ(ticks(), 786'521u);
}

TEST_F(BiosTest, EquipmentWordFromCmosAndMachine) {
    // The typical CMOS: two diskette drives, coprocessor; no printer configured.
    boot();
    EXPECT_EQ(call(0x11, 0).ax, 0x0063);
    config_.fpu = pc::FpuKind::none;
    config_.printer.kind = pc::PrinterConfig::Kind::file;
    config_.printer.file = root_ / "printer.txt";
    boot([](std::vector<uint8_t>& c) { c[0x14] = 0x01; });  // one diskette drive
    EXPECT_EQ(call(0x11, 0).ax, 0x4021);
    EXPECT_EQ(bda16(bda::PRINTER_BASE), 0x378);
}

TEST_F(BiosTest, VectorsPointAtTheRomOrAtItsIret) {
    boot();
    const pc::FarAddress iret = pc::rom::IRET_STUB;
    EXPECT_EQ(m().vector(0x1C), iret);
    EXPECT_EQ(m().vector(0x09), iret);
    EXPECT_EQ(m().vector(0xFF), iret);
    EXPECT_EQ(m().memory().peek8(iret.segment, iret.offset), 0xCF);
    for (uint8_t n : {0x08, 0x10, 0x11, 0x12, 0x13, 0x16, 0x17, 0x19, 0x1A}) {
        SCOPED_TRACE(int(n));
        EXPECT_EQ(m().vector(n).segment, 0xF000);
        EXPECT_NE(m().vector(n), iret);
    }
    EXPECT_EQ(m().memory().peek8(0xF000, 0xFFFE), 0xFC);  // an AT
}

TEST_F(BiosTest, ChecksumTestSetsAndClearsItsBit) {
    // A wrong checksum sets bit 6.
    boot([](std::vector<uint8_t>& c) { c[0x2F] ^= 0x01; });
    EXPECT_EQ(m().cmos_bytes()[0x0E], store::cmos::DIAG_CHECKSUM_BAD);
    // A right one clears it again; the other verdicts stand on their own.
    boot([](std::vector<uint8_t>& c) { c[0x0E] = 0xFC; });
    EXPECT_EQ(m().cmos_bytes()[0x0E], 0x00);
    boot([](std::vector<uint8_t>& c) { c[0x0E] = 0x03; });
    EXPECT_EQ(m().cmos_bytes()[0x0E], 0x03);  // bits 0-1 are not the POST's to judge
}

TEST_F(BiosTest, DiagnosticBitsForEquipmentAndMemory) {
    struct Case {
        DisplayKind kind;
        uint8_t display_bits;  // CMOS 14h bits 5-4
        uint16_t base_memory;
        uint8_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {DisplayKind::vga, 0x00, 640, 0x00},
        {DisplayKind::vga, 0x20, 640, 0x00},  // colour 80 columns: a VGA can be that
        {DisplayKind::vga, 0x30, 640, store::cmos::DIAG_EQUIPMENT_INVALID},
        {DisplayKind::mda, 0x30, 640, 0x00},
        {DisplayKind::mda, 0x00, 640, store::cmos::DIAG_EQUIPMENT_INVALID},
        {DisplayKind::cga, 0x10, 640, 0x00},
        {DisplayKind::cga, 0x00, 640, store::cmos::DIAG_EQUIPMENT_INVALID},
        {DisplayKind::vga, 0x00, 512, store::cmos::DIAG_MEMORY_MISMATCH},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << int(c.display_bits) << " " << c.base_memory);
        config_.display = c.kind;
        boot([&](std::vector<uint8_t>& cmos) {
            cmos[0x14] = uint8_t((cmos[0x14] & ~0x30) | c.display_bits);
            cmos[0x15] = uint8_t(c.base_memory);
            cmos[0x16] = uint8_t(c.base_memory >> 8);
            store_cmos_checksum(cmos);
        });
        EXPECT_EQ(m().cmos_bytes()[0x0E], c.expected);
    }
}

TEST_F(BiosTest, TimeOutOfRangeIsReported) {
    boot();
    pc::Rtc& rtc = m().rtc();
    EXPECT_EQ(m().bios().cmos_diagnosis() & store::cmos::DIAG_TIME_INVALID, 0);
    rtc.write(store::cmos::STATUS_B, 0x82);  // hold the clock
    rtc.write(store::cmos::MONTH, 0x13);
    EXPECT_EQ(m().bios().cmos_diagnosis() & store::cmos::DIAG_TIME_INVALID, store::cmos::DIAG_TIME_INVALID);
}

TEST_F(BiosTest, DiskVectorsFollowTheCmosTypes) {
    struct Case {
        uint8_t types, ext_c, ext_d;
        int c, d;  // expected types; 0 = no drive: the vector stays at the table's start
    };
    // clang-format off
    const Case cases[] = {
        {0x20, 0, 0, 2, 0},
        {0x12, 0, 0, 1, 2},
        {0xF0, 17, 0, 17, 0},   // drive C: through the extended type byte
        {0xFF, 46, 32, 46, 32},
        {0xFF, 47, 32, 47, 32},  // the user-defined type: an entry in RAM
        {0xFF, 9, 47, 9, 47},
        {0xFF, 47, 47, 47, 47},
        {0x0E, 0, 0, 0, 14},
        {0x00, 0, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.types));
        SCOPED_TRACE(int(c.ext_c));
        boot([&](std::vector<uint8_t>& cmos) {
            cmos[0x12] = c.types;
            cmos[0x19] = c.ext_c;
            cmos[0x1A] = c.ext_d;
            store_cmos_checksum(cmos);
        });
        // Type 47's entries lie at 0000:0300 (C:) and 0000:0310 (D:).
        auto expected = [](int type, int drive) {
            if (type == 47) return pc::FarAddress{0x0000, uint16_t(0x0300 + drive * 16)};
            return pc::FarAddress{0xF000, uint16_t(0xE401 + (type ? type - 1 : 0) * 16)};
        };
        EXPECT_EQ(m().vector(0x41), expected(c.c, 0));
        EXPECT_EQ(m().vector(0x46), expected(c.d, 1));
    }
}

TEST_F(BiosTest, RomFromTheDiskTableToTheLastTypeIsTheSameWhateverTheCmos) {
    // A program that reads "type 255" reads ROM: it must not depend on the machine's set-up.
    auto rom_bytes = [&] {
        std::vector<uint8_t> bytes;
        for (int type = 1; type <= 255; ++type)
            for (int i = 0; i < 16; ++i)
                bytes.push_back(m().memory().peek8(0xF000, uint16_t(pc::disk_entry_offset(type) + i)));
        return bytes;
    };
    boot();
    const std::vector<uint8_t> typical = rom_bytes();
    boot([](std::vector<uint8_t>& cmos) {
        cmos[0x10] = 0x13;  // 360K A:, 720K B:
        cmos[0x12] = 0x12;
        store_cmos_checksum(cmos);
    });
    EXPECT_EQ(rom_bytes(), typical);
    const pc::FarAddress diskette = m().vector(0x1E);
    EXPECT_EQ(m().memory().peek8(diskette.segment, uint16_t(diskette.offset + 4)), 9) << "360K: 9 sectors";
}

TEST_F(BiosTest, PostOfAResetStartsTheDataAreaAfresh) {
    boot();
    m().memory().poke16(bda::SEGMENT, bda::RESET_FLAG, 0x1234);
    m().memory().poke8(bda::SEGMENT, bda::MIDNIGHT, 1);
    call(0x10, 0x0200, 0, 0, 0x0505);
    m().power_on();
    EXPECT_EQ(bda16(bda::RESET_FLAG), 0);
    EXPECT_EQ(bda8(bda::MIDNIGHT), 0);
    EXPECT_EQ(bda16(bda::CURSOR_POSITIONS), 0);
}

}  // namespace
}  // namespace bios_test
