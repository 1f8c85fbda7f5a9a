#pragma once
// The BIOS and display adapter tests' PC (tests/support/test_pc.h): the typical AT's CMOS in
// its battery file, edited as a test likes, the display asked for, no printer unless a test
// wants one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/time_source.h"
#include "store/battery_file.h"
#include "support/cmos_checksum.h"
#include "support/test_pc.h"

namespace bios_test {

namespace fs = std::filesystem;

using CmosEdit = std::function<void(std::vector<uint8_t>&)>;

class BiosTest : public ::testing::Test {
protected:
    BiosTest() { config_.printer.kind = pc::PrinterConfig::Kind::none; }

    // Power on with the typical CMOS, changed by `edit` first (the checksum is not repaired).
    pc::Machine& boot(const CmosEdit& edit = {}) {
        auto cmos =
            store::BatteryFile::default_cmos(*config_.time.start_local_seconds * store::NS_PER_SECOND);
        if (edit) edit(cmos);
        pc_.shut_down();  // it writes its own CMOS back as it goes
        pc_.write_battery(cmos);
        machine_ = &pc_.boot();
        return *machine_;
    }
    pc::Machine& boot(pc::DisplayKind display, int rows = 25) {
        config_.display = display;
        config_.rows = rows;
        return boot();
    }
    void write_battery(const std::vector<uint8_t>& cmos) { pc_.write_battery(cmos); }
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
        return test_support::view_text(machine_->video_view(), row, first, count);
    }

    test_support::TestPc pc_{"bios"};
    const fs::path root_ = pc_.dir();
    pc::MachineConfig& config_ = pc_.config;
    pc::Machine* machine_ = nullptr;
};

}  // namespace bios_test
