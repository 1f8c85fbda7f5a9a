#pragma once
// A PC of its own for the BIOS and display adapter tests: a battery file in a fresh temporary
// directory (the typical AT's CMOS, edited as a test likes), virtual time, the display asked
// for, no printer unless a test wants one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/battery_file.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/time_source.h"

namespace bios_test {

namespace fs = std::filesystem;

using CmosEdit = std::function<void(std::vector<uint8_t>&)>;

// Store a correct checksum over 10h-2Dh.
inline void fix_checksum(std::vector<uint8_t>& cmos) {
    unsigned sum = 0;
    for (int i = 0x10; i <= 0x2D; ++i) sum += cmos[size_t(i)];
    cmos[0x2E] = uint8_t(sum >> 8);
    cmos[0x2F] = uint8_t(sum);
}

class BiosTest : public ::testing::Test {
protected:
    BiosTest() {
        std::string pattern = (fs::temp_directory_path() / "zeltir-bios-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        config_.battery_file = root_ / "cmos.bin";
        config_.drives[2] = root_;
        config_.time.kind = pc::TimeConfig::Kind::virtual_;
        config_.time.start_local_seconds = pc::compose_time(1994, 3, 17, 12, 0, 0);
        config_.printer.kind = pc::PrinterConfig::Kind::none;
    }
    ~BiosTest() override {
        machine_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Power on with the typical CMOS, changed by `edit` first (the checksum is not repaired).
    pc::Machine& boot(const CmosEdit& edit = {}) {
        auto cmos = pc::BatteryFile::default_cmos(*config_.time.start_local_seconds * pc::NS_PER_SECOND);
        if (edit) edit(cmos);
        machine_.reset();  // it writes its own CMOS back as it goes
        write_battery(cmos);
        machine_ = std::make_unique<pc::Machine>(config_);
        machine_->power_on();
        return *machine_;
    }
    pc::Machine& boot(pc::DisplayKind display, int rows = 25) {
        config_.display = display;
        config_.rows = rows;
        return boot();
    }
    void write_battery(const std::vector<uint8_t>& cmos) {
        FILE* f = std::fopen(config_.battery_file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(cmos.data(), 1, cmos.size(), f);
        std::fclose(f);
    }
    pc::Machine& m() { return *machine_; }

    pc::Registers call(uint8_t interrupt, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        pc::Registers regs;
        regs.ax = ax, regs.bx = bx, regs.cx = cx, regs.dx = dx;
        machine_->interrupt(interrupt, regs);
        return regs;
    }

    uint8_t bda8(uint16_t offset) { return machine_->memory().peek8(pc::bda::SEGMENT, offset); }
    uint16_t bda16(uint16_t offset) { return machine_->memory().peek16(pc::bda::SEGMENT, offset); }
    uint32_t ticks() { return bda16(pc::bda::TICKS) | (uint32_t(bda16(pc::bda::TICKS + 2)) << 16); }

    // The cell at row, col of the visible screen.
    uint16_t cell(int row, int col) {
        pc::VideoView v = machine_->video_view();
        return v.cells[size_t(row * v.cols + col)];
    }
    // The characters of a screen row, as text.
    std::string row_text(int row, int first = 0, int count = 80) {
        pc::VideoView v = machine_->video_view();
        std::string text;
        for (int col = first; col < first + count && col < v.cols; ++col)
            text.push_back(char(v.cells[size_t(row * v.cols + col)] & 0xFF));
        return text;
    }

    fs::path root_;
    pc::MachineConfig config_;
    std::unique_ptr<pc::Machine> machine_;
};

}  // namespace bios_test
