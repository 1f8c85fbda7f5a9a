#pragma once
// A PC of the menu tests' own: virtual time, keys typed by a scripted front-end, the display
// set up as at start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/machine/display_setup.h"
#include "lib/machine/machine_link.h"
#include "pc/machine.h"
#include "pc/scripted_frontend.h"

class MenuTestPc : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("zeltir-menu-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        pc::MachineConfig config;
        config.time.kind = pc::TimeConfig::Kind::virtual_;
        config.battery_file = dir_ / "cmos.bin";
        config.drives[2] = dir_;
        machine_ = std::make_unique<pc::Machine>(config);
        machine_->power_on();
        machine_->set_frontend(&frontend_);
        attach_machine(machine_.get());
        setup_display();
    }
    void TearDown() override {
        attach_machine(nullptr);
        machine_.reset();
        std::filesystem::remove_all(dir_);
    }

    void type(uint16_t key_word) { frontend_.queue_key(key_word); }
    uint8_t char_at(int row, int col) { return uint8_t(cell(row, col)); }
    uint8_t attr_at(int row, int col) { return uint8_t(cell(row, col) >> 8); }
    uint16_t cell(int row, int col) {
        pc::VideoView view = machine_->video_view();
        return view.cells[row * view.cols + col];
    }
    std::string text_at(int row, int col, int length) {
        std::string text;
        for (int i = 0; i < length; ++i) text += char(char_at(row, col + i));
        return text;
    }
    std::vector<std::pair<uint32_t, uint32_t>> tones() {
        std::vector<std::pair<uint32_t, uint32_t>> result;
        for (const pc::Tone& tone : machine_->take_tones()) {
            result.emplace_back(tone.frequency_hz, tone.duration_ms);
        }
        return result;
    }

    std::filesystem::path dir_;
    std::unique_ptr<pc::Machine> machine_;
    pc::ScriptedFrontend frontend_;
};

// BIOS key words of the keys the tests type.
inline constexpr uint16_t K_ENTER = 0x1C0D, K_ESC = 0x011B, K_UP = 0x4800, K_DOWN = 0x5000,
                          K_LEFT = 0x4B00, K_RIGHT = 0x4D00, K_HOME = 0x4700, K_END = 0x4F00,
                          K_CTRL_A = 0x1E01;
