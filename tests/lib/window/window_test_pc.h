#pragma once
// A PC of the window tests' own: virtual time, a scripted front-end, the display set up as at
// start-up, and helpers that read and fill video memory directly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/machine/display_setup.h"
#include "lib/machine/display_state.h"
#include "lib/machine/machine_link.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"
#include "pc/machine.h"
#include "pc/scripted_frontend.h"
#include "pc/time_source.h"

class WindowTestPc : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("zeltir-window-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        pc::MachineConfig config;
        config.time.kind = pc::TimeConfig::Kind::virtual_;
        // Midday, so that no wait on the DOS clock runs into midnight.
        config.time.start_local_seconds = pc::compose_time(1994, 3, 17, 12, 0, 0);
        config.battery_file = dir_ / "cmos.bin";
        config.drives[2] = dir_;
        machine_ = std::make_unique<pc::Machine>(config);
        machine_->power_on();
        machine_->set_frontend(&frontend_);
        attach_machine(machine_.get());
        setup_display();
        set_frame_style(&DEFAULT_FRAME_STYLE);
        screen_attr = 0x07;
        machine_->take_tones();
    }

    void TearDown() override
    {
        // Whatever a failed test left open goes, so that the next test starts with no windows.
        while (current_window != nullptr) {
            WindowRecord* top = current_window;
            while (top->above != nullptr)
                top = top->above;
            close_window(top);
        }
        attach_machine(nullptr);
        machine_.reset();
        std::filesystem::remove_all(dir_);
    }

    static constexpr int ROWS = 25, COLS = 80;

    uint16_t cell(int row, int col) { return machine_->peek16(0xB800, uint16_t((row * COLS + col) * 2)); }
    uint8_t char_at(int row, int col) { return uint8_t(cell(row, col)); }
    uint8_t attr_at(int row, int col) { return uint8_t(cell(row, col) >> 8); }
    void set_cell(int row, int col, uint16_t value)
    {
        machine_->poke16(0xB800, uint16_t((row * COLS + col) * 2), value);
    }
    std::string text_at(int row, int col, int length)
    {
        std::string text;
        for (int i = 0; i < length; ++i)
            text += char(char_at(row, col + i));
        return text;
    }

    std::vector<uint16_t> screen()
    {
        std::vector<uint16_t> cells(ROWS * COLS);
        for (int i = 0; i < ROWS * COLS; ++i)
            cells[i] = cell(i / COLS, i % COLS);
        return cells;
    }

    // A background in which every cell differs from its neighbours in character and attribute,
    // so that a cell put back in the wrong place shows.
    std::vector<uint16_t> fill_pattern()
    {
        for (int row = 0; row < ROWS; ++row)
            for (int col = 0; col < COLS; ++col)
                set_cell(row, col, pattern_cell(row, col));
        return screen();
    }
    static uint16_t pattern_cell(int row, int col)
    {
        int ch = 0x21 + (row * 7 + col * 3) % 90;
        int attr = 0x10 + (row * 5 + col) % 0x60;
        return uint16_t(attr << 8 | ch);
    }

    // The PC's report of a tone asked for at `hz`: the timer counts the divisor the speaker code
    // derives from its own constant.
    static double reported_hz(int hz) { return 1193182.0 / (1331000 / hz); }

    std::filesystem::path dir_;
    std::unique_ptr<pc::Machine> machine_;
    pc::ScriptedFrontend frontend_;
};

// Where two screens differ, for a readable failure.
inline std::string screen_diff(const std::vector<uint16_t>& expected, const std::vector<uint16_t>& actual)
{
    std::string out;
    int shown = 0;
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        if (expected[i] != actual[i] && shown++ < 12) {
            char line[80];
            std::snprintf(line, sizeof line, "  (%zu,%zu) expected %04X got %04X\n", i / 80, i % 80,
                          unsigned(expected[i]), unsigned(actual[i]));
            out += line;
        }
    }
    return out;
}
