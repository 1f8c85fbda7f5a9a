#include "app/commands.h"

#include <string>
#include <vector>

#include "app/cmos_commands.h"
#include "app_fixture.h"
#include "lib/machine/screen_clock.h"
#include "support/scripted_frontend.h"

namespace {

class CommandsTest : public AppTest {
protected:
    void SetUp() override
    {
        start_machine();
        machine().set_frontend(&frontend_);
        open_dump_window();
    }
    void TearDown() override
    {
        machine().set_frontend(nullptr);
        AppTest::TearDown();
    }
    // Looks at the screen at every wait of the program.
    void on_wait(std::function<void()> look)
    {
        frontend_.set_on_sleep([look](pc::Machine&) { look(); });
    }
    void queue_enter() { frontend_.queue_key(0x1C0D); }

    test_support::ScriptedFrontend frontend_;
};

TEST_F(CommandsTest, ErrorBoxCentresItsMessageAndWaitsForAKey)
{
    struct Case {
        std::string message;
        int screen_col;  // interior starts at column 11
    };
    // clang-format off
    const Case cases[] = {
        {std::string(58, 'M'), 11},
        {"Warning, CMOS checksum is not OK !", 23},
        {"X", 39},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string seen_message, seen_title, seen_prompt;
        int title_attr = -1;
        on_wait([&] {
            if ((cell(10, 10) & 0xFF) != 0xC9 || !seen_message.empty()) return;
            seen_message = text_at(12, c.screen_col - 1, int(c.message.size()) + 1);
            seen_title = text_at(10, 37, 7);
            title_attr = cell(10, 37) >> 8;
            seen_prompt = text_at(14, 12, 28);
            queue_enter();
        });
        uint16_t under = cell(12, 40);
        machine().take_tones();
        error_box(c.message.c_str());
        // The cell before the message: blank, or the frame for a message filling the width.
        EXPECT_EQ(seen_message, (c.screen_col > 11 ? " " : "\xBA") + c.message);
        EXPECT_EQ(seen_title, " ERROR ");
        EXPECT_EQ(title_attr, 0x0C);
        EXPECT_EQ(seen_prompt, "Press any key to continue...");
        auto tones = machine().take_tones();
        ASSERT_FALSE(tones.empty());
        EXPECT_EQ(tones.front().duration_ms, 50u);
        EXPECT_EQ(cell(12, 40), under) << "the box is closed again";
    }
}

TEST_F(CommandsTest, ErrorBoxTakesAKeyTypedAhead)
{
    machine().type_key(0x1E61);
    error_box("File not found !");
    EXPECT_EQ(peek_key(), 0) << "the typed key was taken";
}

TEST_F(CommandsTest, StatusFlashShowsOneWordAndErasesSevenCells)
{
    std::vector<std::string> shown;
    on_wait([&] {
        std::string now = text_at(0, 58, 7);
        if (shown.empty() || shown.back() != now) shown.push_back(now);
    });
    flash_status(OUTCOME_ABORTED);
    flash_status(OUTCOME_DONE);
    flash_status(7);
    EXPECT_EQ(shown, (std::vector<std::string>{"Aborted", "Done   ", "Aborted"}));
    EXPECT_EQ(text_at(0, 58, 7), "       ");
    for (int col = 58; col < 65; ++col) EXPECT_EQ(cell(0, col) >> 8, colour_scheme.bar_attr);
}

TEST_F(CommandsTest, ReadingTheChipKeepsChangedAndRestoringSaysOriginal)
{
    read_cmos_into_image();
    uint8_t chip_byte = cmos_image.bytes[0x30];
    cmos_image.bytes[0x30] ^= 0xFF;
    copy_text(image_status, STATUS_CHANGED);

    EXPECT_EQ(read_cmos(5, 26), 0);
    EXPECT_EQ(cmos_image.bytes[0x30], chip_byte) << "the unwritten edit is gone";
    EXPECT_STREQ(image_status, " (changed)");
    EXPECT_EQ(text_at(19, 29, 24), "CMOS hex dump  (changed)");

    cmos_image.bytes[0x30] ^= 0xFF;
    EXPECT_EQ(update_cmos(4, 26), 0);
    EXPECT_EQ(read_cmos_byte(0x30), chip_byte ^ 0xFF);
    EXPECT_STREQ(image_status, " (changed)") << "writing leaves the status alone";

    EXPECT_EQ(restore_original_cmos(3, 26), 0);
    EXPECT_EQ(read_cmos_byte(0x30), chip_byte);
    EXPECT_EQ(cmos_image.bytes[0x30], chip_byte);
    EXPECT_STREQ(image_status, "(original)");
    EXPECT_EQ(text_at(19, 29, 24), "CMOS hex dump (original)");
}

TEST_F(CommandsTest, QuitUnhooksTheClockOnlyWhenItRuns)
{
    for (int running : {1, 0}) {
        SCOPED_TRACE(running ? "clock on" : "clock off");
        auto vector = [&] { return uint32_t(machine().peek16(0, 0x22)) << 16 | machine().peek16(0, 0x20); };
        const uint32_t bios_timer = vector();
        clock_running = running;
        if (running) {
            clock_on(CLOCK_ROW, CLOCK_COL, colour_scheme.backdrop_attr);
            ASSERT_NE(vector(), bios_timer);
        } else {
            // What an unhook would put back; the vector must not move.
            previous_timer_handler = InterruptVector{0x1234, 0x5678};
        }
        saved_cursor_start = 0x0B;
        saved_cursor_end = 0x0C;
        queue_enter();  // ends the farewell

        int code = -1;
        try {
            quit_program(6, 1);
        } catch (const pc::ProgramExit& exit) {
            code = exit.code;
        }
        EXPECT_EQ(code, 0);
        EXPECT_EQ(vector(), bios_timer);
        EXPECT_EQ(clock_running, 0);
        EXPECT_EQ(cell(1, 70), 0x0720);
        EXPECT_EQ(cell(7, 2), 0x0720) << "the farewell is gone";
        EXPECT_EQ(machine().peek16(0x40, 0x60), 0x0B0C) << "cursor shape as it was at start-up";
        // quit_program closed its own window; only the dump window is left for TearDown.
        EXPECT_EQ(window_count, 1);
    }
}

TEST_F(CommandsTest, RebootOnEnterAsksTheBiosForAColdStart)
{
    machine().poke16(0x40, 0x72, 0x1234);
    queue_enter();
    EXPECT_THROW(reboot_machine(7, 26), pc::MachineReset);
    EXPECT_EQ(machine().peek16(0x40, 0x72), 0);
}

}  // namespace
