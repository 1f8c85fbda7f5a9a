#include "pc/devices/display_adapter.h"

#include "pc/bios/bios_test_fixture.h"

namespace bios_test {
namespace {

using pc::DisplayKind;

struct DisplayTest : BiosTest {
    // The probe a detection routine makes: write 66h to the cursor-location register and see
    // whether it reads back, restoring what was there.
    bool crtc_present(uint16_t port) {
        m().out8(port, 0x0F);
        const uint8_t kept = m().in8(uint16_t(port + 1));
        m().out8(uint16_t(port + 1), 0x66);
        const uint8_t seen = m().in8(uint16_t(port + 1));
        m().out8(uint16_t(port + 1), kept);
        return seen == 0x66;
    }
    // Whether bit 7 of a status port changes within the polls a detection would make.
    bool bit7_changes(uint16_t port) {
        const uint8_t first = m().in8(port) & 0x80;
        for (int i = 0; i < 32768; ++i)
            if ((m().in8(port) & 0x80) != first) return true;
        return false;
    }
};

TEST_F(DisplayTest, EachAdapterAnswersTheIdentificationServicesAsItsBios) {
    struct Case {
        DisplayKind kind;
        uint16_t ax_1a, bx_1a;  // after AX=1A00h (BX=FFFFh going in): AL 1Ah, AH as it was
        uint16_t bx_12, cx_12;  // after AH=12h BL=10h (BX=FF10h, CX=FFFFh going in)
    };
    // clang-format off
    const Case cases[] = {
        {DisplayKind::vga, 0x1A1A, 0x0008, 0x0003, 0x0009},
        {DisplayKind::mcga, 0x1A1A, 0x000C, 0xFF10, 0xFFFF},
        {DisplayKind::ega, 0x1A00, 0xFFFF, 0x0003, 0x0009},
        {DisplayKind::cga, 0x1A00, 0xFFFF, 0xFF10, 0xFFFF},
        {DisplayKind::mda, 0x1A00, 0xFFFF, 0xFF10, 0xFFFF},
        {DisplayKind::hercules, 0x1A00, 0xFFFF, 0xFF10, 0xFFFF},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        boot(c.kind);
        pc::Registers r = call(0x10, 0x1A00, 0xFFFF);
        EXPECT_EQ(r.ax, c.ax_1a);
        EXPECT_EQ(r.bx, c.bx_1a);
        r = call(0x10, 0x1200, 0xFF10, 0xFFFF);
        EXPECT_EQ(r.bx, c.bx_12);
        EXPECT_EQ(r.cx, c.cx_12);
    }
}

TEST_F(DisplayTest, CrtcProbesFindOnlyTheAdaptersControllers) {
    struct Case {
        DisplayKind kind;
        bool mono, colour;
    };
    // clang-format off
    const Case cases[] = {
        {DisplayKind::vga, false, true}, {DisplayKind::ega, false, true},
        {DisplayKind::cga, false, true}, {DisplayKind::mcga, false, true},
        {DisplayKind::mda, true, false}, {DisplayKind::hercules, true, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        boot(c.kind);
        EXPECT_EQ(crtc_present(0x3B4), c.mono);
        EXPECT_EQ(crtc_present(0x3D4), c.colour);
    }
}

TEST_F(DisplayTest, VgaMovesItsControllerToTheMonochromePortsInMode7) {
    boot(DisplayKind::vga);
    call(0x10, 0x0007);
    EXPECT_TRUE(crtc_present(0x3B4));
    EXPECT_FALSE(crtc_present(0x3D4));
    EXPECT_EQ(bda16(pc::bda::CRTC_BASE), 0x3B4);
    EXPECT_EQ(call(0x10, 0x1200, 0x0010).bh(), 1);  // monochrome mode in force
    call(0x10, 0x0003);
    EXPECT_TRUE(crtc_present(0x3D4));
    EXPECT_FALSE(crtc_present(0x3B4));
}

TEST_F(DisplayTest, OnlyAHerculesCardTogglesVerticalSyncAt3BA) {
    boot(DisplayKind::hercules);
    EXPECT_TRUE(bit7_changes(0x3BA));
    boot(DisplayKind::mda);
    EXPECT_FALSE(bit7_changes(0x3BA));
    EXPECT_NE(m().in8(0x3BA), 0xFF);  // the port is there, only its bit 7 stands still
    boot(DisplayKind::vga);
    EXPECT_EQ(m().in8(0x3BA), 0xFF);  // no monochrome status port in a colour mode
}

TEST_F(DisplayTest, ColourStatusPortShowsRetraceComingAndGoing) {
    for (DisplayKind kind : {DisplayKind::cga, DisplayKind::mcga, DisplayKind::ega, DisplayKind::vga}) {
        SCOPED_TRACE(int(kind));
        boot(kind);
        bool seen_on = false, seen_off = false;
        for (int i = 0; i < 64; ++i) ((m().in8(0x3DA) & 0x08) ? seen_on : seen_off) = true;
        EXPECT_TRUE(seen_on && seen_off);
    }
    boot(DisplayKind::mda);
    EXPECT_EQ(m().in8(0x3DA), 0xFF);
}

TEST_F(DisplayTest, GraphicsControllerKeepsItsRegistersOnEgaAndVga) {
    boot(DisplayKind::vga);
    m().out16(0x3CE, 0x1803);  // data rotate: exclusive-or
    m().out16(0x3CE, 0x7F08);  // bit mask
    EXPECT_EQ(m().display().graphics(0x03), 0x18);
    m().out8(0x3CE, 0x08);
    EXPECT_EQ(m().in8(0x3CF), 0x7F);
    EXPECT_EQ(m().in8(0x3CE), 0x08);
    boot(DisplayKind::cga);
    m().out16(0x3CE, 0x1803);
    EXPECT_EQ(m().in8(0x3CF), 0xFF);
    EXPECT_EQ(m().display().graphics(0x03), 0x00);
}

TEST_F(DisplayTest, ViewShowsTheCursorTheControllerHolds) {
    boot(DisplayKind::vga);
    call(0x10, 0x0200, 0x0000, 0, 0x0A05);  // row 10, column 5
    pc::VideoView v = m().video_view();
    EXPECT_EQ(v.cursor_row, 10);
    EXPECT_EQ(v.cursor_col, 5);
    EXPECT_TRUE(v.cursor_visible);
    EXPECT_EQ(v.cursor_start, 6);
    EXPECT_EQ(v.cursor_end, 7);

    // Straight to the controller: location 80 * 3 + 7 with the start address at 80.
    m().out16(0x3D4, 0x000C);
    m().out16(0x3D4, 0x500D);
    m().out16(0x3D4, 0x010E);
    m().out16(0x3D4, 0x470F);  // 0147h = 327 = 80 + 3 * 80 + 7
    v = m().video_view();
    EXPECT_EQ(v.cursor_row, 3);
    EXPECT_EQ(v.cursor_col, 7);

    call(0x10, 0x0100, 0, 0x2000);  // start line bit 5: off
    EXPECT_FALSE(m().video_view().cursor_visible);
    call(0x10, 0x0100, 0, 0x0C0D);
    EXPECT_TRUE(m().video_view().cursor_visible);
    m().out16(0x3D4, 0x200E);  // far past the last row
    EXPECT_FALSE(m().video_view().cursor_visible);
}

TEST_F(DisplayTest, ViewShowsTheActivePage) {
    boot(DisplayKind::vga);
    m().memory().poke16(0xB900, 0, 0x1E41);  // page 1's first cell
    call(0x10, 0x0501);
    EXPECT_EQ(bda16(pc::bda::PAGE_OFFSET), 0x1000);
    EXPECT_EQ(cell(0, 0), 0x1E41);
    // Its cursor is that page's: the location counts from the page's start address.
    call(0x10, 0x0200, 0x0100, 0, 0x0102);
    pc::VideoView v = m().video_view();
    EXPECT_EQ(v.cursor_row, 1);
    EXPECT_EQ(v.cursor_col, 2);
    call(0x10, 0x0200, 0x0000, 0, 0x0304);  // page 0's cursor does not move the visible one
    EXPECT_EQ(m().video_view().cursor_row, 1);
}

// The front-end compares cells only when the generation moves: it must move for every change
// the screen shows, however it was written, and stay put for a wake that changed nothing.
TEST_F(DisplayTest, ViewGenerationMovesExactlyWhenTheVisibleCellsChange) {
    boot(DisplayKind::vga);
    uint64_t seen = m().video_view().cells_generation;
    auto moved = [&] {
        const uint64_t now = m().video_view().cells_generation;
        const bool result = now != seen;
        seen = now;
        return result;
    };
    EXPECT_FALSE(moved());
    m().poke16(0xB800, 2 * 81, 0x1F41);
    EXPECT_TRUE(moved());
    EXPECT_EQ(cell(1, 1), 0x1F41);
    m().poke16(0xB800, 2 * 81, 0x1F41);  // the same again
    EXPECT_FALSE(moved());
    m().poke16(0xB900, 0, 0x1E42);  // page 1, not shown
    EXPECT_FALSE(moved());

    // Far copies: one that changes a shown cell moves it, one of the same bytes does not, nor
    // one that only reads.
    const uint8_t cells[4] = {'Z', 0x1F, 'Y', 0x1F};
    m().far_write(0xB800, 0, cells, 4);
    EXPECT_TRUE(moved());
    EXPECT_EQ(cell(0, 1), 0x1F59);
    m().far_write(0xB800, 0, cells, 4);
    EXPECT_FALSE(moved());
    uint8_t back[4];
    m().far_read(0xB800, 0, back, 4);
    EXPECT_FALSE(moved());
    m().far_move(pc::FarAddress{0xB800, 0}, pc::FarAddress{0xB800, 4}, 4);
    EXPECT_TRUE(moved());
    EXPECT_EQ(cell(0, 3), 0x1F59);

    call(0x10, 0x0501);  // another page: the geometry moves the generation
    EXPECT_TRUE(moved());
    EXPECT_EQ(cell(0, 0), 0x1E42);
    call(0x10, 0x0200, 0x0100, 0, 0x0102);  // a cursor move changes no cell
    EXPECT_FALSE(moved());
}

// The front-end reads only the rows changed since the view it last saw: each row's generation
// moves with a change in it and in no other row, and all of them with the geometry.
TEST_F(DisplayTest, EachRowSaysWhenItLastChanged) {
    boot(DisplayKind::vga);
    const pc::VideoView& first = m().video_view();
    ASSERT_EQ(first.row_generation.size(), 25u);
    const uint64_t seen = first.cells_generation;
    for (const uint64_t row : first.row_generation) EXPECT_LE(row, seen);

    m().poke16(0xB800, 2 * (3 * 80 + 79), 0x1F41);  // the last cell of row 3
    m().poke16(0xB800, 2 * (24 * 80), 0x1F42);      // the first of row 24
    const pc::VideoView& v = m().video_view();
    for (size_t r = 0; r < 25; ++r) {
        if (r == 3 || r == 24) EXPECT_EQ(v.row_generation[r], v.cells_generation) << r;
        else EXPECT_LE(v.row_generation[r], seen) << r;
    }

    call(0x10, 0x0501);  // another page: every row is new
    const pc::VideoView& page = m().video_view();
    for (const uint64_t row : page.row_generation) EXPECT_GT(row, seen);
}

}  // namespace
}  // namespace bios_test
