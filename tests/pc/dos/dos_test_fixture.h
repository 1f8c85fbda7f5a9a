#pragma once
// The DOS and printer tests' PC (tests/support/test_pc.h): C: (and, when asked, A: and D:) in
// its temporary directory, a file printer, and calls that pass names and data through the
// transfer buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/time_source.h"
#include "support/test_pc.h"

namespace dos_test {

namespace fs = std::filesystem;

class DosTest : public ::testing::Test {
protected:
    static constexpr uint16_t SEG = pc::FREE_MEMORY_SEGMENT;
    static constexpr uint16_t NAME = 0x0000;  // where call_name puts the name
    static constexpr uint16_t DATA = 0x0200;  // a data buffer

    DosTest() { config_.time.start_local_seconds = store::compose_time(1994, 3, 17, 14, 25, 31); }

    pc::Machine& boot() {
        machine_ = &pc_.boot();  // an earlier one goes first: the battery file is free again
        return *machine_;
    }
    pc::Machine& m() { return *machine_; }

    pc::Registers call(uint8_t interrupt, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        pc::Registers regs;
        regs.ax = ax, regs.bx = bx, regs.cx = cx, regs.dx = dx;
        regs.ds = regs.es = SEG;
        machine_->interrupt(interrupt, regs);
        return regs;
    }
    pc::Registers dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        return call(0x21, ax, bx, cx, dx);
    }
    // A call that takes the ASCIIZ name at DS:DX.
    pc::Registers dos_name(uint16_t ax, const std::string& name, uint16_t cx = 0) {
        put(NAME, name + '\0');
        return dos(ax, 0, cx, NAME);
    }
    // Create or open a file that must succeed; returns the handle.
    uint16_t create(const std::string& name) {
        pc::Registers r = dos_name(0x3C00, name);
        EXPECT_FALSE(r.carry()) << name << " error " << r.ax;
        return r.ax;
    }
    uint16_t open(const std::string& name, uint8_t access) {
        pc::Registers r = dos_name(uint16_t(0x3D00 | access), name);
        EXPECT_FALSE(r.carry()) << name << " error " << r.ax;
        return r.ax;
    }
    uint16_t write(uint16_t handle, const std::string& bytes) {
        put(DATA, bytes);
        pc::Registers r = dos(0x4000, handle, uint16_t(bytes.size()), DATA);
        EXPECT_FALSE(r.carry()) << "write error " << r.ax;
        return r.ax;
    }
    std::string read(uint16_t handle, uint16_t count) {
        pc::Registers r = dos(0x3F00, handle, count, DATA);
        EXPECT_FALSE(r.carry()) << "read error " << r.ax;
        return r.carry() ? std::string() : get(DATA, r.ax);
    }
    void close(uint16_t handle) { EXPECT_FALSE(dos(0x3E00, handle).carry()); }

    void put(uint16_t offset, const std::string& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i)
            machine_->memory().poke8(SEG, uint16_t(offset + i), uint8_t(bytes[i]));
    }
    std::string get(uint16_t offset, size_t size) {
        std::string out;
        for (size_t i = 0; i < size; ++i)
            out.push_back(char(machine_->memory().peek8(SEG, uint16_t(offset + i))));
        return out;
    }

    static std::string slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void spit(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The names in a directory, sorted.
    static std::vector<std::string> listing(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test_support::TestPc pc_{"dos"};
    const fs::path root_ = pc_.dir();
    const fs::path c_dir_ = pc_.c_dir();
    pc::MachineConfig& config_ = pc_.config;
    pc::Machine* machine_ = nullptr;
};

}  // namespace dos_test
