/*
 * Runs display detection and screen geometry against simulated PCs with different adapters, and
 * checks the globals they leave behind. Detection fills primary and secondary from the BIOS
 * display-combination query and from port probes, then derives adapter_code and monitor_code,
 * which ADAPTER and MONITOR can override. The geometry step turns the video mode, the adapter code
 * and the BIOS data area into rows, columns, segment and cell sizes. As the results are globals,
 * each test sets up its own PC, environment or starting values before the call.
 */
#include "lib/machine/display_setup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "pc/devices/display_adapter.h"
#include "pc/port_bus.h"
#include "tests/lib/machine/test_pc.h"

namespace {

// ADAPTER and MONITOR as a test sets them, unset again afterwards.
struct Environment {
    Environment(const char* adapter, const char* monitor)
    {
        // Both are cleared first so that values from the shell running the tests cannot reach
        // detection; a null argument then leaves its variable unset.
        unsetenv("ADAPTER");
        unsetenv("MONITOR");
        if (adapter) setenv("ADAPTER", adapter, 1);
        if (monitor) setenv("MONITOR", monitor, 1);
    }
    ~Environment()
    {
        unsetenv("ADAPTER");
        unsetenv("MONITOR");
    }
};

auto display(pc::DisplayKind kind, int rows = 25)
{
    // The returned function is handed to TestPc, which applies it to the machine's configuration.
    return [kind, rows](pc::MachineConfig& c) {
        c.display = kind;
        c.rows = rows;
    };
}

// A second, monochrome card on the ports an EGA or VGA in a colour mode leaves free: a 6845
// at 3B4h/3B5h, and the status port 3BAh whose bit 7 moves only on a Hercules card.
void add_mono_card(TestPc& pc, bool hercules)
{
    struct Card {
        uint8_t index = 0;
        uint8_t registers[32] = {};
        uint8_t status = 0;
    };
    // The port handlers outlive this function, so they share ownership of the card's state.
    auto card = std::make_shared<Card>();
    pc::PortBus& ports = pc.machine->ports();
    // The index is masked to 5 bits on writing, which keeps it inside the 32 registers.
    ports.map(
        0x3B4, [card] { return card->index; }, [card](uint8_t v) { card->index = v & 31; });
    ports.map(
        0x3B5, [card] { return card->registers[card->index]; },
        [card](uint8_t v) { card->registers[card->index] = v; });
    ports.map(
        0x3BA,
        [card, hercules] {
            // Flipping bit 7 on each read makes two successive reads differ, the sign of a
            // Hercules card. Without it the port reads a steady 01h, as for a plain MDA.
            if (hercules) card->status ^= 0x80;
            return uint8_t(card->status | 0x01);
        },
        nullptr);
}

// The BIOS answers the display-combination query with `active` and `alternate`.
void answer_display_combination(TestPc& pc, uint8_t active, uint8_t alternate)
{
    pc.hook_interrupt(0x10, [&pc, active, alternate](pc::Registers& r, pc::FarAddress previous) {
        if (r.ax == 0x1A00) {
            // 1Ah in AL is the BIOS's way of saying that it knows this function; without it the
            // codes in BL and BH would mean nothing.
            r.set_al(0x1A);
            r.set_bl(active);
            r.set_bh(alternate);
            return;
        }
        // Other video calls still reach the previous handler, because setup also asks the BIOS for
        // things such as the current mode.
        pc.machine->call_handler(previous, r);
    });
}

}  // namespace

TEST(DisplaySetup, EachAdapterOnItsOwn)
{
    const struct {
        pc::DisplayKind kind;
        uint8_t adapter, monitor, mode;
        uint16_t segment;
        // clang-format off
    } cases[] = {
        {pc::DisplayKind::vga, 5, 4, 3, 0xB800},
        {pc::DisplayKind::ega, 4, 2, 3, 0xB800},
        {pc::DisplayKind::cga, 2, 1, 3, 0xB800},
        {pc::DisplayKind::mcga, 3, 4, 3, 0xB800},
        {pc::DisplayKind::mda, 0, 0, 7, 0xB000},
        {pc::DisplayKind::hercules, 1, 0, 7, 0xB000},
    };
    // clang-format on
    Environment env(nullptr, nullptr);
    for (const auto& c : cases) {
        // A fresh PC for each kind, so no BIOS data is left over from the row before.
        TestPc pc(display(c.kind));
        setup_display();
        EXPECT_EQ(adapter_code, c.adapter) << int(c.kind);
        EXPECT_EQ(monitor_code, c.monitor) << int(c.kind);
        EXPECT_EQ(video_mode, c.mode) << int(c.kind);
        EXPECT_EQ(video_segment, c.segment) << int(c.kind);
        EXPECT_EQ(screen_rows, 25);
        EXPECT_EQ(screen_cols, 80);
        EXPECT_EQ(secondary.adapter, 0) << int(c.kind);
        EXPECT_NE(screen_driver.put_cell, nullptr);
    }
}

TEST(DisplaySetup, ProbesRestoreTheCursorRegister)
{
    TestPc pc(display(pc::DisplayKind::cga));
    set_hw_cursor(12, 34);
    // Register 0Fh is the low byte of the 6845's cursor address. It is read before both probes and
    // compared after them, so a probe that left its own test value there would show up.
    const uint8_t low = pc.machine->display().crtc(0x0F);
    EXPECT_EQ(crtc_present(0x3D4), 1);
    EXPECT_EQ(crtc_present(0x3B4), 0);
    EXPECT_EQ(pc.machine->display().crtc(0x0F), low);
}

TEST(DisplaySetup, EnvironmentOverridesDetection)
{
    {
        // An EGA code on an MDA: the geometry comes from the BIOS values.
        Environment env("4", nullptr);
        TestPc pc(display(pc::DisplayKind::mda));
        // 40:84h holds the number of rows less one, so 42 reads as 43 rows. It counts here because
        // the forced code 4 takes its geometry from the BIOS data.
        pc.memory().poke8(0x40, 0x84, 42);
        setup_display();
        EXPECT_EQ(adapter_code, 4);
        EXPECT_EQ(monitor_code, 0);  // detected
        EXPECT_EQ(video_mode, 7);
        EXPECT_EQ(screen_rows, 43);
    }
    {
        // An MDA code on a VGA with 50 rows: forced to 25 x 80.
        Environment env("0", "7");
        TestPc pc(display(pc::DisplayKind::vga, 50));
        setup_display();
        EXPECT_EQ(adapter_code, 0);
        EXPECT_EQ(monitor_code, 7);
        EXPECT_EQ(screen_rows, 25);
        EXPECT_EQ(screen_cols, 80);
    }
    {
        Environment env("VGA", nullptr);  // no digits: 0
        TestPc pc(display(pc::DisplayKind::vga));
        setup_display();
        EXPECT_EQ(adapter_code, 0);
    }
    {
        Environment env(" -1", "\t+260");  // 255 counts as not set; 260 keeps its low 8 bits
        TestPc pc(display(pc::DisplayKind::vga, 50));
        setup_display();
        // A leading blank or tab and a sign are accepted. -1 becomes FFh, so the detected 5
        // stands, while 260 is 104h and leaves 4.
        EXPECT_EQ(adapter_code, 5);
        EXPECT_EQ(monitor_code, 4);
        EXPECT_EQ(screen_rows, 50);
    }
}

TEST(DisplaySetup, VgaWithAnMdaAsAlternate)
{
    Environment env(nullptr, nullptr);
    TestPc pc(display(pc::DisplayKind::vga));
    answer_display_combination(pc, 8, 1);
    add_mono_card(pc, false);
    const VideoSubsystem found = detect_display();
    EXPECT_EQ(found.adapter, 6);
    EXPECT_EQ(found.display, 5);
    EXPECT_EQ(secondary.adapter, 1);  // recorded by the probe after the BIOS entry was cleared
    EXPECT_EQ(secondary.display, 1);
    // The BIOS answer settles the colour side, so the EGA and CGA probes are switched off. The
    // mono probe stays on, since the ports must tell an MDA from a Hercules card.
    EXPECT_FALSE(display_probes[PROBE_EGA].enabled);
    EXPECT_FALSE(display_probes[PROBE_CGA].enabled);
    EXPECT_TRUE(display_probes[PROBE_MONO].enabled);
}

TEST(DisplaySetup, UnknownCombinationCodesAreEmpty)
{
    Environment env(nullptr, nullptr);
    TestPc pc(display(pc::DisplayKind::vga));
    answer_display_combination(pc, 0xFF, 0xFF);
    const VideoSubsystem found = detect_display();
    EXPECT_EQ(found.adapter, 0);
    EXPECT_EQ(secondary.adapter, 0);
    read_video_state();
    // These codes are one lower than the adapter and display numbers: a VGA's 6 becomes 5, and an
    // empty 0 wraps to 255 in 8 bits.
    EXPECT_EQ(adapter_code, 255);
    EXPECT_EQ(monitor_code, 255);
}

TEST(DisplaySetup, EgaWithAHerculesCard)
{
    Environment env(nullptr, nullptr);
    {
        TestPc pc(display(pc::DisplayKind::ega, 43));
        add_mono_card(pc, true);
        read_video_state();
        EXPECT_FALSE(display_probes[PROBE_CGA].enabled);
        EXPECT_EQ(primary.adapter, 5);
        // The moving status bit makes this 2, a Hercules; the same card with a steady bit is 1, as
        // in the VGA test above.
        EXPECT_EQ(secondary.adapter, 2);
        EXPECT_EQ(secondary.display, 1);
        EXPECT_EQ(adapter_code, 4);
        EXPECT_EQ(screen_rows, 43);
    }
    {
        // In a monochrome mode the Hercules card drives the screen.
        TestPc pc(display(pc::DisplayKind::ega, 43));
        add_mono_card(pc, true);
        pc.hook_interrupt(0x10, [&pc](pc::Registers& r, pc::FarAddress previous) {
            // Noted before the call, because the BIOS returns the column count in AH and so
            // overwrites the function number.
            const bool get_mode = r.ah() == 0x0F;
            pc.machine->call_handler(previous, r);
            if (get_mode) r.set_al(7);
        });
        read_video_state();
        EXPECT_EQ(primary.adapter, 2);
        EXPECT_EQ(secondary.adapter, 5);
        EXPECT_EQ(adapter_code, 1);
        EXPECT_EQ(video_mode, 7);
        EXPECT_EQ(video_segment, 0xB000);
        // The EGA was set up with 43 rows, but with the Hercules as primary the count is forced to
        // 25.
        EXPECT_EQ(screen_rows, 25);
    }
}

TEST(DisplaySetup, OrderByModeSwapsToTheSubsystemOfTheMode)
{
    TestPc pc(display(pc::DisplayKind::vga));  // in mode 3
    // A monochrome pair stands first while the PC is in colour mode 3, so the first call has to
    // swap.
    primary = {1, 1};
    secondary = {6, 5};
    order_by_mode();
    EXPECT_EQ(primary.adapter, 6);
    // Called again with the right pair already in front, it must leave the order alone and not
    // swap back.
    order_by_mode();
    EXPECT_EQ(primary.adapter, 6);
    secondary = {0, 0};
    primary = {1, 1};
    order_by_mode();  // nothing to swap with
    EXPECT_EQ(primary.adapter, 1);
}

TEST(DisplaySetup, CgaRowsAreForced)
{
    Environment env(nullptr, nullptr);
    TestPc pc(display(pc::DisplayKind::cga));
    // Read as a row count this would give 50, which adapter code 2 must ignore.
    pc.memory().poke8(0x40, 0x84, 49);
    setup_display();
    EXPECT_EQ(adapter_code, 2);
    EXPECT_EQ(primary.adapter, 3);
    EXPECT_EQ(secondary.adapter, 0);
    EXPECT_EQ(screen_rows, 25);
    EXPECT_EQ(screen_cols, 80);
}

TEST(DisplaySetup, ActivePageMovesTheVideoSegment)
{
    Environment env(nullptr, nullptr);
    TestPc pc(display(pc::DisplayKind::vga));
    pc::Registers r;
    r.ax = 0x0501;  // select page 1
    pc.machine->interrupt(0x10, r);
    setup_display();
    EXPECT_EQ(video_page, 1);
    // A page of 80 x 25 text takes 1000h bytes, which is 100h paragraphs, so page 1 starts at
    // B800h + 100h.
    EXPECT_EQ(video_segment, 0xB900);
}

TEST(DisplaySetup, GeometryByMode)
{
    // Codes 0, 1, 2 and 255 give 25 rows whatever the BIOS data says, and so do graphics modes 4
    // and 6 on a VGA. The other code 5 rows take 43 x 90 from the values poked below.
    const struct {
        int mode;
        uint8_t adapter;
        uint16_t base, rows, cols;
        uint8_t attr;
        uint16_t bytes;
        uint8_t width, height;
        // clang-format off
    } cases[] = {
        {0, 2, 0xB800, 25, 40, 0x07, 2, 0, 16},   {3, 2, 0xB800, 25, 80, 0x07, 2, 0, 16},
        {1, 5, 0xB800, 43, 90, 0x07, 2, 0, 16},   {4, 5, 0xB800, 25, 40, 0x01, 16, 8, 8},
        {6, 5, 0xB800, 25, 80, 0x07, 8, 8, 8},    {7, 1, 0xB000, 25, 80, 0x07, 2, 8, 8},
        {7, 255, 0xB000, 25, 80, 0x07, 2, 8, 8},  {7, 5, 0xB000, 43, 90, 0x07, 2, 8, 8},
        {8, 0, 0xB000, 25, 80, 0x01, 17, 9, 14},  {0x12, 5, 0xA000, 43, 90, 0x07, 64, 8, 16},
    };
    // clang-format on
    TestPc pc;
    for (const auto& c : cases) {
        pc.memory().poke8(0x40, 0x4A, 90);
        pc.memory().poke8(0x40, 0x84, 42);
        pc.memory().poke8(0x40, 0x85, 16);
        // The page's byte offset is added to the base in paragraphs: 0200h / 16 = 20h, the
        // difference expected between video_segment and video_base.
        pc.memory().poke16(0x40, 0x4E, 0x0200);
        adapter_code = c.adapter;
        // Cleared so that a width left by the row before cannot pass; the colour text modes expect
        // 0.
        cell_width = 0;
        // Any row but 0 will do, to show that loading the geometry moves the cursor row back to
        // the top.
        screen_row = 3;
        load_screen_geometry(c.mode);
        EXPECT_EQ(video_base, c.base) << "mode " << c.mode;
        EXPECT_EQ(video_segment, c.base + 0x20) << "mode " << c.mode;
        EXPECT_EQ(screen_rows, c.rows) << "mode " << c.mode;
        EXPECT_EQ(screen_cols, c.cols) << "mode " << c.mode;
        EXPECT_EQ(screen_attr, c.attr) << "mode " << c.mode;
        EXPECT_EQ(cell_bytes, c.bytes) << "mode " << c.mode;
        EXPECT_EQ(cell_width, c.width) << "mode " << c.mode;
        EXPECT_EQ(cell_height, c.height) << "mode " << c.mode;
        EXPECT_EQ(screen_row, 0);
    }
}

TEST(DisplaySetup, SetVideoMode)
{
    TestPc pc(display(pc::DisplayKind::vga));
    set_video_mode(8);  // no BIOS mode: only recorded
    EXPECT_EQ(video_mode, 8);
    // The BIOS's own mode byte still says 3, so no mode switch was made.
    EXPECT_EQ(pc.memory().peek8(0x40, 0x49), 3);
    EXPECT_EQ(video_segment, 0xB000);

    // Bit 7 asks the BIOS to keep the display memory. It is not part of the mode number, so 81h is
    // recorded as 1, and the BIOS byte is compared without that bit.
    set_video_mode(0x81);
    EXPECT_EQ(video_mode, 1);
    EXPECT_EQ(pc.memory().peek8(0x40, 0x49) & 0x7F, 1);
    EXPECT_EQ(video_page, 0);
}
