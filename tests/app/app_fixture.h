// The program tests' PC (tests/support/test_pc.h), attached, with ZELTIR's CMOS state back at
// load and the display set up as at start-up.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "app/cmos_image.h"
#include "app/program_entry.h"
#include "app/colour_scheme.h"
#include "app/start_up.h"
#include "lib/entry/line_editor.h"
#include "lib/entry/text_routines.h"
#include "lib/machine/display_setup.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/machine_link.h"
#include "lib/menu/menu_state.h"
#include "lib/window/window.h"
#include "pc/machine.h"
#include "pc/time_source.h"
#include "support/test_pc.h"

using test_support::at_time;

class AppTest : public ::testing::Test {
protected:
    void start_machine(int64_t start = test_support::TEST_START,
                       pc::DisplayKind display = pc::DisplayKind::vga)
    {
        reset_program_state();
        pc_.config.display = display;
        pc_.config.time.start_local_seconds = start;
        machine_ = &pc_.boot();
        // Half a second into the start second: DOS counts time in timer ticks, and a reading at
        // the very start of a second would round down to the one before.
        machine_->time().advance_by(500'000'000);
        pc_.attach();
        setup_display();
        choose_colour_scheme(video_mode);
    }

    // The hex dump's window, as start-up leaves it after the welcome.
    void open_dump_window()
    {
        set_frame_style(&DUMP_FRAME_STYLE);
        dump_window = open_window(DUMP_WINDOW_TOP, DUMP_WINDOW_LEFT, DUMP_WINDOW_BOTTOM, DUMP_WINDOW_RIGHT,
                                  colour_scheme.dump_attr, colour_scheme.dump_attr, colour_scheme.shadow_attr,
                                  WF_FRAME);
        set_frame_style(&DEFAULT_FRAME_STYLE);
        ASSERT_NE(dump_window, nullptr);
    }

    void TearDown() override
    {
        if (dump_window != nullptr) {
            close_window(dump_window);
            dump_window = nullptr;
        }
    }

    uint16_t cell(int row, int col) { return test_support::page_cell(*machine_, row, col); }
    std::string text_at(int row, int col, int length)
    {
        return test_support::page_text(*machine_, row, col, length);
    }

    pc::Machine& machine() { return *machine_; }

private:
    test_support::TestPc pc_{"app"};
    pc::Machine* machine_ = nullptr;
};
