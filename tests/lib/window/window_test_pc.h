#pragma once
// The window tests' PC (tests/support/test_pc.h) with the display set up as at start-up, and
// helpers that read and fill video memory directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/machine/display_setup.h"
#include "lib/machine/display_state.h"
#include "lib/machine/machine_link.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"
#include "pc/machine.h"
#include "support/test_pc.h"

class WindowTestPc : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_window_state();
        reset_machine_state();
        machine_ = &pc_.boot();
        pc_.attach();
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
            while (top->above != nullptr) top = top->above;
            close_window(top);
        }
    }

    static constexpr int ROWS = 25, COLS = 80;

    uint16_t cell(int row, int col) { return test_support::page_cell(*machine_, row, col); }
    uint8_t char_at(int row, int col) { return uint8_t(cell(row, col)); }
    uint8_t attr_at(int row, int col) { return uint8_t(cell(row, col) >> 8); }
    void set_cell(int row, int col, uint16_t value)
    {
        machine_->poke16(0xB800, uint16_t((row * COLS + col) * 2), value);
    }
    std::string text_at(int row, int col, int length)
    {
        return test_support::page_text(*machine_, row, col, length);
    }

    std::vector<uint16_t> screen()
    {
        std::vector<uint16_t> cells(ROWS * COLS);
        for (int i = 0; i < ROWS * COLS; ++i) cells[i] = cell(i / COLS, i % COLS);
        return cells;
    }

    // A background in which every cell differs from its neighbours in character and attribute,
    // so that a cell put back in the wrong place shows.
    std::vector<uint16_t> fill_pattern()
    {
        for (int row = 0; row < ROWS; ++row)
            for (int col = 0; col < COLS; ++col) set_cell(row, col, pattern_cell(row, col));
        return screen();
    }
    static uint16_t pattern_cell(int row, int col)
    {
        int ch = 0x21 + (row * 7 + col * 3) % 90;
        int attr = 0x10 + (row * 5 + col) % 0x60;
        return uint16_t(attr << 8 | ch);
    }

    static double reported_hz(int hz) { return test_support::reported_hz(hz); }
    std::vector<std::pair<uint32_t, uint32_t>> tones() { return test_support::take_tones(*machine_); }

    test_support::TestPc pc_{"window"};
    test_support::ScriptedFrontend& frontend_ = pc_.frontend;
    pc::Machine* machine_ = nullptr;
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
