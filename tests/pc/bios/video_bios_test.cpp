#include "bios_test_fixture.h"
#include "pc/devices/display_adapter.h"

namespace bios_test {
namespace {

using pc::DisplayKind;

struct VideoBiosTest : BiosTest {
    void teletype(const std::string& text) {
        for (char ch : text) call(0x10, uint16_t(0x0E00 | uint8_t(ch)));
    }
    std::pair<int, int> cursor() {
        pc::Registers r = call(0x10, 0x0300);
        return {r.dh(), r.dl()};
    }
    // Fill the screen with one letter per row: A on row 0, B on row 1 ...
    void letter_rows() {
        for (int row = 0; row < 25; ++row) {
            call(0x10, 0x0200, 0, 0, uint16_t(row << 8));
            call(0x10, uint16_t(0x0900 | ('A' + row)), 0x0007, 80);
        }
    }
};

TEST_F(VideoBiosTest, TeletypeHandlesControlsAndScrollsAtTheBottom) {
    boot();
    teletype("ab\bc");
    EXPECT_EQ(row_text(0, 0, 3), "ac ");
    EXPECT_EQ(cursor(), std::make_pair(0, 2));
    teletype("\rX\n");
    EXPECT_EQ(row_text(0, 0, 2), "Xc");
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
    // The cells keep their attributes.
    m().memory().poke16(0xB800, 2 * 81, 0x1F20);
    teletype("Y");
    EXPECT_EQ(cell(1, 1), 0x1F59);

    // A full last line wraps and scrolls the screen up by one.
    call(0x10, 0x0200, 0, 0, 0x184F);  // row 24, column 79
    teletype("Z");
    EXPECT_EQ(cursor(), std::make_pair(24, 0));
    EXPECT_EQ(row_text(23, 79, 1), "Z");
    EXPECT_EQ(row_text(0, 0, 2), " Y");
    EXPECT_EQ(row_text(24, 0, 80), std::string(80, ' '));
    EXPECT_TRUE(m().take_tones().empty());
}

TEST_F(VideoBiosTest, BellSoundsTheSpeaker) {
    boot();
    m().take_tones();
    const uint32_t before = ticks();
    teletype("\a");
    EXPECT_NEAR(double(ticks() - before), 9.1, 1.0);  // the clock ticked on during the tone
    const auto tones = m().take_tones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_NEAR(tones[0].frequency_hz, 896, 1);
    EXPECT_NEAR(tones[0].duration_ms, 500, 2);
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    EXPECT_EQ(cell(0, 0), 0x0720);
}

TEST_F(VideoBiosTest, ScrollMovesTheWindowOnly) {
    boot();
    letter_rows();
    call(0x10, 0x0601, 0x1E00, 0x020A, 0x0514);  // rows 2-5, columns 10-20, up by 1
    EXPECT_EQ(row_text(2, 9, 13), "CDDDDDDDDDDDC");
    EXPECT_EQ(row_text(4, 10, 11), "FFFFFFFFFFF");
    EXPECT_EQ(row_text(5, 9, 13), "F           F");
    EXPECT_EQ(cell(5, 10), 0x1E20);
    call(0x10, 0x0701, 0x0700, 0x020A, 0x0514);  // and back down
    EXPECT_EQ(row_text(2, 9, 13), "C           C");
    EXPECT_EQ(row_text(3, 10, 11), "DDDDDDDDDDD");
    EXPECT_EQ(row_text(5, 10, 11), "FFFFFFFFFFF");
}

TEST_F(VideoBiosTest, ScrollClearsAndClipsToTheScreen) {
    boot();
    for (uint16_t lines : {0, 4, 9}) {  // 0, and as many or more rows than the window has
        SCOPED_TRACE(lines);
        letter_rows();
        call(0x10, uint16_t(0x0600 | lines), 0x7000, 0x0100, 0x0400);
        EXPECT_EQ(row_text(1, 0, 2), " B");
        EXPECT_EQ(row_text(4, 0, 2), " E");
        EXPECT_EQ(cell(1, 0), 0x7020);
        EXPECT_EQ(row_text(0, 0, 1), "A");
        EXPECT_EQ(row_text(5, 0, 1), "F");
    }
    // A bottom-right corner past the screen is the screen's (as a clear of 80 x 25 would ask).
    letter_rows();
    call(0x10, 0x0600, 0x0700, 0x0000, 0xFFFF);
    for (int row = 0; row < 25; ++row) ASSERT_EQ(row_text(row), std::string(80, ' '));
}

TEST_F(VideoBiosTest, CharacterServicesAtTheCursor) {
    boot();
    call(0x10, 0x0200, 0, 0, 0x0203);
    call(0x10, 0x0941, 0x004E, 3);  // 'A' in 4Eh three times
    EXPECT_EQ(cell(2, 5), 0x4E41);
    EXPECT_EQ(cell(2, 6), 0x0720);
    EXPECT_EQ(call(0x10, 0x0800).ax, 0x4E41);
    call(0x10, 0x0A42, 0, 2);  // 'B', the attribute kept
    EXPECT_EQ(cell(2, 4), 0x4E42);
    EXPECT_EQ(cell(2, 5), 0x4E41);
    EXPECT_EQ(cursor(), std::make_pair(2, 3));  // not moved
}

TEST_F(VideoBiosTest, SetModeClearsUnlessAskedNotTo) {
    boot();
    m().memory().poke16(0xB800, 0, 0x1F41);
    call(0x10, 0x0083);
    EXPECT_EQ(cell(0, 0), 0x1F41);
    EXPECT_EQ(call(0x10, 0x0F00).al(), 0x83);  // the EGA/VGA BIOS reports the bit back
    call(0x10, 0x0001);
    EXPECT_EQ(call(0x10, 0x0F00).ax, 0x2801);
    EXPECT_EQ(bda16(pc::bda::PAGE_SIZE), 0x0800);
    EXPECT_EQ(cell(0, 0), 0x0720);
    EXPECT_EQ(m().video_view().cols, 40);
    // A mode the adapter lacks changes nothing.
    boot(DisplayKind::cga);
    call(0x10, 0x0007);
    EXPECT_EQ(bda8(pc::bda::VIDEO_MODE), 3);
}

TEST_F(VideoBiosTest, FontsChangeTheRowsOfTheTextMode) {
    struct Case {
        DisplayKind kind;
        uint16_t ax;
        int rows;
        int height;
    };
    // clang-format off
    const Case cases[] = {
        {DisplayKind::vga, 0x1112, 50, 8},  {DisplayKind::vga, 0x1111, 28, 14},
        {DisplayKind::vga, 0x1114, 25, 16}, {DisplayKind::ega, 0x1112, 43, 8},
        {DisplayKind::ega, 0x1111, 25, 14}, {DisplayKind::ega, 0x1114, 25, 14},  // no 8 x 16 font
        {DisplayKind::cga, 0x1112, 25, 8},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << std::hex << c.ax);
        boot(c.kind);
        call(0x10, c.ax);
        EXPECT_EQ(m().video_view().rows, c.rows);
        EXPECT_EQ(bda8(pc::bda::CHAR_HEIGHT), c.height);
        EXPECT_EQ(call(0x10, 0x0F00).ah(), 80);
    }
    // Back to 25 rows from 50.
    boot(DisplayKind::vga, 50);
    call(0x10, 0x1114);
    EXPECT_EQ(bda8(pc::bda::ROWS_MINUS_ONE), 24);
}

TEST_F(VideoBiosTest, CursorServicesKeepTheDataAreaAndController) {
    boot();
    call(0x10, 0x0100, 0, 0x000D);
    EXPECT_EQ(call(0x10, 0x0300).cx, 0x000D);
    EXPECT_EQ(m().display().crtc(0x0A), 0x00);
    EXPECT_EQ(m().display().crtc(0x0B), 0x0D);
    call(0x10, 0x0200, 0x0300, 0, 0x0C22);  // page 3
    EXPECT_EQ(call(0x10, 0x0300, 0x0300).dx, 0x0C22);
    EXPECT_EQ(call(0x10, 0x0300, 0x0000).dx, 0x0000);
    EXPECT_EQ(m().video_view().cursor_row, 0);
}

TEST_F(VideoBiosTest, WriteStringWithAndWithoutAttributes) {
    boot();
    const char pairs[] = {'H', 0x1F, 'i', 0x2E};
    for (int i = 0; i < 4; ++i) m().memory().poke8(0x2000, uint16_t(i), uint8_t(pairs[i]));
    pc::Registers regs;
    regs.ax = 0x1303;  // pairs, move the cursor
    regs.cx = 2;
    regs.dx = 0x0504;
    regs.es = 0x2000;
    regs.bp = 0;
    m().interrupt(0x10, regs);
    EXPECT_EQ(cell(5, 4), 0x1F48);
    EXPECT_EQ(cell(5, 5), 0x2E69);
    EXPECT_EQ(cursor(), std::make_pair(5, 6));
    regs.ax = 0x1300;  // characters, one attribute, cursor stays
    regs.bx = 0x0070;
    regs.cx = 1;
    regs.dx = 0x0600;
    m().interrupt(0x10, regs);
    EXPECT_EQ(cell(6, 0), 0x7048);
    EXPECT_EQ(cursor(), std::make_pair(5, 6));
}

}  // namespace
}  // namespace bios_test
