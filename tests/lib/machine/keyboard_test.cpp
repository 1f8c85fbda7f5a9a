/*
 * Checks the keyboard routines from the BIOS key buffer up to the cursor shown while waiting for a
 * key. Keys are either typed into the buffer at once or queued in the front end behind a pause, so
 * that a routine really has to wait. Time is the simulated PC's own, read in nanoseconds or BIOS
 * ticks, so long waits can be measured. get_key also depends on the globals video_mode, screen_row
 * and screen_col, which the tests set beforehand.
 */
#include "lib/machine/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/devices/display_adapter.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/port_bus.h"
#include "tests/lib/machine/test_pc.h"

namespace {
constexpr int64_t MS = 1'000'000;
constexpr int64_t SECOND = 1'000 * MS;
}  // namespace

TEST(Keyboard, KeyWordsBecomeKeyCodes)
{
    // A nonzero low byte is the character, whatever the scan code above it. A zero low byte marks
    // a special key with a code of its own, and the word 0 becomes 256 so that it differs from 0,
    // no key.
    const struct {
        uint16_t word;
        KeyCode code;
    } cases[] = {
        {0x1E61, 'a'}, {0x1C0D, KEY_ENTER}, {0x3B00, KEY_F1},  {0x0F00, KEY_SHIFT_TAB},
        {0x0000, 256}, {0x4800, KEY_UP},    {0x5300, KEY_DEL}, {0x0FE4, 0xE4},
    };
    TestPc pc;
    for (const auto& c : cases) pc.machine->type_key(c.word);
    for (const auto& c : cases) EXPECT_EQ(read_key(), c.code) << std::hex << c.word;
}

TEST(Keyboard, PollPeekWaitAndFlush)
{
    TestPc pc;
    EXPECT_EQ(poll_key(), 0);
    EXPECT_EQ(peek_key(), 0);
    pc.machine->type_key(0x3B00);
    pc.machine->type_key(0x1E61);
    pc.machine->type_key(0x3062);
    EXPECT_EQ(peek_key(), KEY_F1);
    EXPECT_EQ(peek_key(), KEY_F1);
    EXPECT_EQ(read_key(), KEY_F1);
    EXPECT_EQ(poll_key(), 'a');
    // This routine returns the raw BIOS word, scan code included, where read_key and poll_key
    // return a key code.
    EXPECT_EQ(wait_any_key(), 0x3062);
    EXPECT_EQ(poll_key(), 0);

    pc.machine->type_key(0x1E61);
    pc.machine->type_key(0x1E61);
    flush_keys();
    EXPECT_EQ(peek_key(), 0);
}

TEST(Keyboard, WaitAnyKeyWaitsForTheKey)
{
    TestPc pc;
    pc.frontend.queue_pause(2 * SECOND);
    pc.frontend.queue_key(0x011B);
    const int64_t start = pc.now_ns();
    EXPECT_EQ(wait_any_key(), 0x011B);
    EXPECT_GE(pc.now_ns() - start, 2 * SECOND);
}

TEST(Keyboard, WaitKeyOrTimeout)
{
    {
        // 0 seconds: no limit.
        TestPc pc;
        pc.frontend.queue_pause(600 * SECOND);
        pc.frontend.queue_key(0x1C0D);
        const int64_t start = pc.now_ns();
        EXPECT_EQ(wait_key_or_timeout(0), KEY_ENTER);
        EXPECT_GE(pc.now_ns() - start, 600 * SECOND);
    }
    {
        TestPc pc;
        pc.frontend.queue_pause(1 * SECOND);
        pc.frontend.queue_key(0x3B00);
        EXPECT_EQ(wait_key_or_timeout(3), KEY_F1);
    }
    {
        TestPc pc;
        const uint32_t start = pc.bios_ticks();
        EXPECT_EQ(wait_key_or_timeout(3), 0);
        // One tick less gives 54 x 10 / 182 = 2 in whole numbers, so the wait must go on to 55.
        EXPECT_EQ(pc.bios_ticks() - start, 55u);  // 55 x 10 / 182 is the first count of 3
    }
    {
        // Across midnight the count restarts from 0.
        TestPc pc({}, at_time(1994, 3, 17, 23, 59, 59));
        const int64_t start = pc.now_ns();
        EXPECT_EQ(wait_key_or_timeout(3), 0);
        const int64_t waited = pc.now_ns() - start;
        EXPECT_GT(waited, 2900 * MS);
        EXPECT_LT(waited, 3200 * MS);
        // The tick count restarts at midnight, so a small value proves that the wait ran across
        // it.
        EXPECT_LT(pc.bios_ticks(), 100u);
    }
    {
        TestPc pc;
        const int64_t start = pc.now_ns();
        EXPECT_EQ(wait_key_or_timeout(-1), 0);
        EXPECT_LT(pc.now_ns() - start, 55 * MS);  // one poll: at most the PC's idle wait for a tick
    }
}

TEST(Keyboard, GetKeyInTextModeShowsTheCursorThere)
{
    TestPc pc;
    screen_row = 7;
    screen_col = 21;
    pc.machine->type_key(0x2D78);
    EXPECT_EQ(get_key(), 'x');
    const pc::VideoView view = pc.machine->video_view();
    EXPECT_EQ(view.cursor_row, 7);
    EXPECT_EQ(view.cursor_col, 21);
}

TEST(Keyboard, GetKeyInGraphicsModesBlinksASoftwareCursor)
{
    for (int mode : {4, 0x12}) {
        TestPc pc;
        // Just the variable is set; the PC itself is not switched to this mode by the test.
        video_mode = uint8_t(mode);
        screen_row = 2;
        screen_col = 5;
        cursor_char = 0xDB;
        pc.set_cell(2, 5, 0x1E41);
        std::vector<uint16_t> seen;
        std::vector<uint8_t> rotate;
        // The hook runs while get_key is waiting and samples the cell and the drawing register,
        // which are back to normal by the time it returns.
        pc.frontend.set_on_sleep([&](pc::Machine& m) {
            seen.push_back(pc.cell(2, 5));
            rotate.push_back(m.display().graphics(3));
        });
        pc.frontend.queue_pause(SECOND);
        pc.frontend.queue_key(0x1C0D);
        EXPECT_EQ(get_key(), KEY_ENTER);
        EXPECT_EQ(pc.cell(2, 5), 0x1E41) << "mode " << mode;
        EXPECT_EQ(drawing_mode, DRAW_PLAIN);
        bool drawn = false;
        // The cursor is combined by exclusive or: 1E41h ^ 07DBh = 199Ah. Drawing it a second time
        // brings back 1E41h, so the cell needs no saved copy.
        for (uint16_t cell : seen) drawn |= cell == (0x1E41 ^ 0x07DB);
        EXPECT_TRUE(drawn) << "mode " << mode;
        if (mode > 8) {
            bool exclusive_or = false;
            // In graphics register 3 the value 18h selects exclusive or, which the planar modes
            // need for the same effect.
            for (uint8_t r : rotate) exclusive_or |= r == 0x18;
            EXPECT_TRUE(exclusive_or);
            EXPECT_EQ(pc.machine->display().graphics(3), 0x00);
        }
    }
}

TEST(Keyboard, SetTypematicSendsTheByte)
{
    const struct {
        int delay, rate;
        // The delay goes into bits 5 and 6 and 31 - rate into the low five: 1 and 20 give 20h +
        // 0Bh = 2Bh. Larger values are cut to their bits, so 6 counts as 2 and 63 as 31, giving
        // 40h.
        uint8_t value;
    } cases[] = {{0, 31, 0x00}, {3, 0, 0x7F}, {1, 20, 0x2B}, {6, 63, 0x40}};
    for (const auto& c : cases) {
        TestPc pc;
        pc.machine->keyboard_controller().clear_sent();
        EXPECT_EQ(set_typematic(c.delay, c.rate), 0);
        EXPECT_EQ(pc.machine->keyboard_controller().sent(), (std::vector<uint8_t>{0xF3, c.value}));
        EXPECT_EQ(pc.machine->keyboard_controller().typematic(), c.value);
    }
}

TEST(Keyboard, SetTypematicWithoutAcknowledge)
{
    TestPc pc;
    std::vector<uint8_t> written;
    int reads = 0;
    // Port 60h now answers FEh, the keyboard's request to resend, and at no time FAh, its
    // acknowledgement.
    pc.machine->ports().map(
        0x60,
        [&] {
            ++reads;
            return uint8_t(0xFE);
        },
        [&](uint8_t v) { written.push_back(v); });
    EXPECT_EQ(set_typematic(0, 31), -1);
    // The value byte is held back because the command F3h was not acknowledged.
    EXPECT_EQ(written, std::vector<uint8_t>{0xF3});
    // The wait is limited by a count of reads, so a keyboard that does not answer cannot hang the
    // program.
    EXPECT_EQ(reads, 4096);
}
