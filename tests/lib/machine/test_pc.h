// The machine tests' PC (tests/support/test_pc.h) with the library's state back at its
// load-time values, and helpers that reach memory without entering the PC.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>

#include "lib/machine/machine_services.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "support/test_pc.h"

using test_support::at_time;

// The machine tests' PC: attached, with the library's state back at its load-time values.
struct TestPc {
    test_support::TestPc owner{"machine"};
    const std::filesystem::path dir = owner.dir();
    test_support::ScriptedFrontend& frontend = owner.frontend;
    pc::Machine* machine = nullptr;

    explicit TestPc(const std::function<void(pc::MachineConfig&)>& adjust = {},
                    int64_t start_seconds = test_support::TEST_START)
    {
        owner.config.time.start_local_seconds = start_seconds;
        if (adjust) adjust(owner.config);
        machine = &owner.boot();
        owner.attach();
        reset_machine_state();
        install_screen_driver();
    }

    pc::Memory& memory() { return machine->memory(); }

    // A cell of the displayed page as the library addresses it.
    uint16_t cell(int row, int col)
    {
        return memory().peek16(video_segment, uint16_t((row * screen_cols + col) * 2));
    }
    void set_cell(int row, int col, uint16_t value)
    {
        memory().poke16(video_segment, uint16_t((row * screen_cols + col) * 2), value);
    }
    // Every cell a different value, so that any misplaced move shows.
    void fill_pattern()
    {
        for (int r = 0; r < screen_rows; ++r)
            for (int c = 0; c < screen_cols; ++c) set_cell(r, c, pattern(r, c));
    }
    static uint16_t pattern(int row, int col)
    {
        return uint16_t(((row * 37 + col) & 0xFF) | (((row + col) & 0x7F) << 8));
    }

    int64_t now_ns() { return machine->time().now_ns(); }
    store::LocalTime now() { return machine->time().now(); }
    void advance_ns(int64_t ns) { machine->time().advance_by(ns); }
    uint32_t bios_ticks()
    {
        return uint32_t(memory().peek16(0x40, 0x6E)) << 16 | memory().peek16(0x40, 0x6C);
    }
    void set_bios_ticks(uint32_t ticks)
    {
        memory().poke16(0x40, 0x6C, uint16_t(ticks));
        memory().poke16(0x40, 0x6E, uint16_t(ticks >> 16));
    }
    pc::FarAddress vector(int number)
    {
        return pc::FarAddress{memory().peek16(0, uint16_t(number * 4 + 2)),
                              memory().peek16(0, uint16_t(number * 4))};
    }
    void set_vector(int number, pc::FarAddress at)
    {
        memory().poke16(0, uint16_t(number * 4), at.offset);
        memory().poke16(0, uint16_t(number * 4 + 2), at.segment);
    }
    // Puts `routine` at interrupt vector `number`; it gets the previous handler to chain to.
    void hook_interrupt(int number, std::function<void(pc::Registers&, pc::FarAddress previous)> routine)
    {
        const pc::FarAddress previous = vector(number);
        set_vector(number, machine->install_routine(
                               [routine, previous](pc::Registers& regs) { routine(regs, previous); }));
    }
};
