// A PC of the tests' own, attached to the library, with ZELTIR's CMOS state back at load.
#pragma once
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "app/cmos_image.h"
#include "app/colour_scheme.h"
#include "app/start_up.h"
#include "lib/entry/text_routines.h"
#include "lib/machine/display_setup.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/machine_link.h"
#include "lib/window/window.h"
#include "pc/machine.h"
#include "pc/time_source.h"

// Local wall-clock seconds since 1970 for a calendar moment (no time zone, as the PC counts).
inline int64_t local_seconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return int64_t(timegm(&tm));
}

class AppTest : public ::testing::Test {
protected:
    void start_machine(int64_t start = local_seconds(1994, 3, 17, 12, 0, 0),
                       pc::DisplayKind display = pc::DisplayKind::vga)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("zeltir-app-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);

        pc::MachineConfig config;
        config.display = display;
        config.battery_file = dir_ / "cmos.bin";
        config.drives[2] = dir_;
        config.time.kind = pc::TimeConfig::Kind::virtual_;
        config.time.start_local_seconds = start;
        machine_ = std::make_unique<pc::Machine>(config);
        machine_->power_on();
        // Half a second into the start second: DOS counts time in timer ticks, and a reading at
        // the very start of a second would round down to the one before.
        machine_->time().advance_by(500'000'000);
        attach_machine(machine_.get());

        for (auto& b : cmos_image.bytes)
            b = 0;
        for (auto& b : original_image.bytes)
            b = 0;
        first_read = 1;
        copy_text(image_status, STATUS_ORIGINAL);

        setup_display();
        choose_colour_scheme(video_mode);
    }

    // The hex dump's window, as start-up leaves it after the welcome.
    void open_dump_window()
    {
        set_frame_style(&DUMP_FRAME_STYLE);
        dump_window = open_window(DUMP_WINDOW_TOP, DUMP_WINDOW_LEFT, DUMP_WINDOW_BOTTOM,
                                  DUMP_WINDOW_RIGHT, colour_scheme.dump_attr,
                                  colour_scheme.dump_attr, colour_scheme.shadow_attr, WF_FRAME);
        set_frame_style(&DEFAULT_FRAME_STYLE);
        ASSERT_NE(dump_window, nullptr);
    }

    void TearDown() override
    {
        if (dump_window != nullptr) {
            close_window(dump_window);
            dump_window = nullptr;
        }
        attach_machine(nullptr);
        machine_.reset();
        std::filesystem::remove_all(dir_);
    }

    uint16_t cell(int row, int col) { return machine_->peek16(0xB800, uint16_t((row * 80 + col) * 2)); }
    std::string text_at(int row, int col, int length)
    {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += char(cell(row, col + i) & 0xFF);
        return s;
    }

    pc::Machine& machine() { return *machine_; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<pc::Machine> machine_;
};
