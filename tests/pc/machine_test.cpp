#include "pc/machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "pc/devices/rtc.h"
#include "pc/devices/timer.h"
#include "pc/memory.h"
#include "pc/time_source.h"
#include "store/battery_file.h"
#include "support/scripted_frontend.h"
#include "support/test_pc.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

constexpr int64_t MS = 1'000'000;
constexpr int64_t TICK_NS = 54'925'401;

class MachineTest : public ::testing::Test {
protected:
    MachineTest() { config_.printer.kind = PrinterConfig::Kind::none; }
    Machine& make(bool power_on = true) {
        pc_ = &owner_.build();
        if (power_on) pc_->power_on();
        return *pc_;
    }
    std::vector<uint8_t> battery_file() {
        std::ifstream in(config_.battery_file, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    uint32_t ticks() {
        return pc_->memory().peek16(0x40, 0x6C) | uint32_t(pc_->memory().peek16(0x40, 0x6E)) << 16;
    }
    bool key_check() {  // INT 16h 01h: true when a key waits
        Registers regs;
        regs.ax = 0x0100;
        return !(pc_->interrupt(0x16, regs) & Registers::ZERO);
    }
    uint16_t read_key() {  // INT 16h 00h
        Registers regs;
        regs.ax = 0x0000;
        pc_->interrupt(0x16, regs);
        return regs.ax;
    }

    test_support::TestPc owner_{"machine"};
    MachineConfig& config_ = owner_.config;
    Machine* pc_ = nullptr;
};

// A tick taken late (the host slept past it) runs at its own PC time: what its chain reads of
// the clock is the tick's moment, and the clock reads the present again afterwards.
TEST_F(MachineTest, ATickTakenLateRunsAtItsOwnTime) {
    Machine& pc = make(false);
    std::vector<int64_t> seen;
    pc.set_vector(0x08, pc.install_routine([&](Registers&) { seen.push_back(pc.time().now_ns()); }));
    const int64_t first = pc.timer().next_tick_ns();
    pc.time().advance_by(5 * TICK_NS);
    const int64_t now = pc.time().now_ns();
    pc.peek8(0, 0);
    ASSERT_GE(seen.size(), 4u);
    int64_t expected = first;
    for (int64_t at : seen) {
        EXPECT_EQ(at, expected);
        expected = pc.timer().next_tick_after(at);
    }
    EXPECT_EQ(pc.time().now_ns(), now);

    // A busy wait inside such a tick still ends, its time counted from the tick's.
    seen.clear();
    pc.set_vector(0x08, pc.install_routine([&](Registers&) {
        pc.cpu_loop(2801);  // 1 ms
        seen.push_back(pc.time().now_ns());
    }));
    const int64_t next = pc.timer().next_tick_ns();
    pc.time().advance_by(3 * TICK_NS);
    pc.peek8(0, 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), next + MS);
}

TEST_F(MachineTest, DueTicksRunTheTimerChainWithInterruptsOff) {
    Machine& pc = make(false);
    int count = 0;
    bool interrupts_seen = true;
    pc.set_vector(0x08, pc.install_routine([&](Registers&) {
        ++count;
        interrupts_seen = pc.interrupt_flag();
        pc.note_idle_check();  // never sleeps inside the tick
        pc.note_idle_check();
    }));
    int64_t start = pc.time().now_ns();
    int64_t first = pc.timer().next_tick_ns();
    pc.time().advance_by(store::NS_PER_SECOND);
    int expected = int((start + store::NS_PER_SECOND - first) / TICK_NS) + 1;
    pc.peek8(0, 0);
    EXPECT_EQ(count, expected);
    EXPECT_FALSE(interrupts_seen);
    EXPECT_TRUE(pc.interrupt_flag());
    EXPECT_EQ(pc.time().now_ns(), start + store::NS_PER_SECOND);

    // With interrupts off they wait, none lost, until the flag is set again.
    pc.set_interrupt_flag(false);
    pc.time().advance_by(3 * TICK_NS);
    pc.in8(0x71);
    EXPECT_EQ(count, expected);
    pc.set_interrupt_flag(true);
    EXPECT_EQ(count, expected + 3);
}

// A far copy is a bus cycle like any other access: the due ticks come before it, so what it
// reads is what the timer routine left.
TEST_F(MachineTest, FarCopiesTakeTheDueTicksFirst) {
    Machine& pc = make(false);
    int count = 0;
    pc.set_vector(0x08, pc.install_routine([&](Registers&) { pc.poke8(0x3000, 0, uint8_t(++count)); }));
    const uint8_t cell[2] = {'A', 0x07};
    uint8_t seen = 0;
    const std::vector<std::function<void()>> copies = {
        [&] { pc.far_write(0xB800, 0, cell, 2); },
        [&] { pc.far_read(0x3000, 0, &seen, 1); },
        [&] {
            pc.far_move(FarAddress{0xB800, 0}, FarAddress{0xB800, 160}, 2);
        },
    };
    for (const auto& copy : copies) {
        count = 0;
        const int64_t now = pc.time().now_ns(), next = pc.timer().next_tick_ns();
        pc.time().advance_by(3 * TICK_NS);
        copy();
        EXPECT_EQ(count, int((now + 3 * TICK_NS - next) / TICK_NS) + 1);
    }
    pc.far_read(0x3000, 0, &seen, 1);
    EXPECT_EQ(seen, count);
    EXPECT_EQ(pc.peek16(0xB800, 160), 0x0741);
}

TEST_F(MachineTest, InterruptsDispatchThroughTheVectorTableAndChain) {
    Machine& pc = make(false);
    FarAddress first = pc.install_routine([](Registers& regs) {
        regs.bx = 0x1111;
        regs.set_carry(true);
    });
    EXPECT_EQ(first, (FarAddress{0x1000, 0x0000}));
    pc.set_vector(0x60, first);
    bool if_in_hook = true;
    FarAddress hook = pc.install_routine([&](Registers& regs) {
        if_in_hook = pc.interrupt_flag();
        regs.cx = 0x2222;
        pc.call_handler(first, regs);  // chain to the previous handler
    });
    EXPECT_EQ(hook, (FarAddress{0x1000, 0x0004}));
    pc.set_vector(0x60, hook);

    Registers regs;
    uint16_t flags = pc.interrupt(0x60, regs);
    EXPECT_EQ(regs.bx, 0x1111);
    EXPECT_EQ(regs.cx, 0x2222);
    EXPECT_TRUE(flags & Registers::CARRY);
    EXPECT_TRUE(flags & Registers::INTERRUPT);
    EXPECT_FALSE(if_in_hook);
    EXPECT_TRUE(pc.interrupt_flag());

    // A vector that leads nowhere is an IRET; a native routine is found by its linear address.
    Registers untouched;
    untouched.ax = 0x1234;
    pc.set_vector(0x61, FarAddress{0x5000, 0x0000});
    pc.interrupt(0x61, untouched);
    EXPECT_EQ(untouched.ax, 0x1234);
    pc.install_native(FarAddress{0xF000, 0x1230}, [](Registers& r) { r.ax = 0xBEEF; });
    pc.set_vector(0x61, FarAddress{0xF123, 0x0000});
    pc.interrupt(0x61, untouched);
    EXPECT_EQ(untouched.ax, 0xBEEF);
}

TEST_F(MachineTest, FarJumpToTheResetEntryFlushesTheBatteryAndResets) {
    Machine& pc = make();
    pc.out8(0x70, 0x3F);
    pc.out8(0x71, 0x5A);
    EXPECT_NE(battery_file()[0x3F], 0x5A);
    EXPECT_THROW(pc.far_jump(FarAddress{0xFFFF, 0x0000}), MachineReset);  // F000:FFF0
    EXPECT_EQ(battery_file(), pc.cmos_bytes());
    EXPECT_EQ(battery_file()[0x3F], 0x5A);

    // Power on again: the chip keeps its bytes, the program's routines start afresh.
    pc.install_routine([](Registers&) {});
    pc.power_on();
    pc.out8(0x70, 0x3F);
    EXPECT_EQ(pc.in8(0x71), 0x5A);
    EXPECT_EQ(pc.install_routine([](Registers&) {}), (FarAddress{0x1000, 0x0000}));

    FarAddress returns = pc.install_routine([](Registers&) {});
    EXPECT_THROW(pc.far_jump(returns), std::logic_error);
    EXPECT_THROW(pc.far_jump(FarAddress{0x6000, 0x0000}), std::logic_error);
}

TEST_F(MachineTest, IdleKeyboardLoopSleepsTickByTick) {
    Machine& pc = make();
    uint32_t start_ticks = ticks();
    int64_t start = pc.time().now_ns();
    int checks = 0;
    while (ticks() - start_ticks < 10) {
        ASSERT_FALSE(key_check());
        ASSERT_LT(++checks, 100) << "the loop spins instead of sleeping";
    }
    EXPECT_LE(checks, 30);
    EXPECT_GT(pc.time().now_ns() - start, 9 * TICK_NS);
    EXPECT_LE(pc.time().now_ns() - start, 10 * TICK_NS);
}

// Sleeping through ticks, while the program waits for a key alone: no sleep lasts past the
// next tick that shows something, whatever the phase of its period a handler was hooked at
// (the first sleep after the program hooked it ends at the next tick), and past the first
// few the host wakes only for those ticks. The handler is hooked, then hooked again at
// another phase, as the on-screen clock is at each Clock ON. The copy that looks ahead
// sounds nothing here: each tone is logged once. A wait that also reads the chip's time, which
// the ticks do not give, keeps a wake for every tick.
TEST_F(MachineTest, AKeyOnlyWaitSleepsToTheNextTickThatShowsSomething) {
    struct Case {
        const char* what;
        uint16_t phase;  // ticks between unhooking the handler and hooking it again
        bool beeps;      // a tone from every 7th tick to the next instead of a digit a period
        bool reads_clock;
    };
    const Case cases[] = {
        {"a digit of eighteenths, hooked again 5 ticks on", 5, false, false},
        {"a digit of eighteenths, hooked again 13 ticks on", 13, false, false},
        {"a digit of eighteenths, hooked again 18 ticks on", 18, false, false},
        {"a tone every 7 ticks", 3, true, false},
        {"a digit of eighteenths, the chip's time read too", 5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine& pc = make();
        pc.set_sleep_through_ticks(true);
        const FarAddress previous = pc.vector(0x08);
        const FarAddress handler = pc.install_routine([&pc, &c, previous](Registers&) {
            Registers chain;
            pc.call_handler(previous, chain);  // the BIOS counts the tick
            const uint16_t count = pc.peek16(0x40, 0x6C);
            if (!c.beeps) pc.poke8(0xB800, 0, uint8_t('0' + count / 18 % 10));
            else if (count % 7 == 0) pc.out8(0x61, uint8_t(pc.in8(0x61) | 3));
            else if (count % 7 == 1) pc.out8(0x61, uint8_t(pc.in8(0x61) & ~3));
        });
        const auto hook = [&pc](FarAddress at) {
            Registers regs;
            regs.ax = 0x2508;
            regs.ds = at.segment;
            regs.dx = at.offset;
            pc.interrupt(0x21, regs);
        };
        struct Recorder : Frontend {
            std::vector<std::pair<uint16_t, uint16_t>> sleeps;  // the tick count, the tick woken at
            void sleep(Machine& m, int64_t deadline_ns) override {
                const uint16_t count = m.memory().peek16(0x40, 0x6C);
                const int64_t ahead = (deadline_ns - m.timer().next_tick_ns() + TICK_NS / 2) / TICK_NS;
                sleeps.emplace_back(count, uint16_t(count + 1 + ahead));
                m.time().advance_to(deadline_ns);
            }
        } recorder;
        pc.set_frontend(&recorder);
        size_t tones = 0;  // a tone from each 7th tick after hooking to the next
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                hook(previous);
                for (uint16_t first = pc.peek16(0x40, 0x6C);
                     uint16_t(pc.peek16(0x40, 0x6C) - first) < c.phase;) {}
            }
            hook(handler);
            const uint16_t hooked = uint16_t(ticks());
            recorder.sleeps.clear();
            while (uint16_t(ticks() - hooked) < 18 * 4) {
                if (c.reads_clock) {
                    Registers regs;
                    regs.ax = 0x0200;
                    pc.interrupt(0x1A, regs);
                }
                ASSERT_FALSE(key_check());
            }
            // The ticks after `count` that show something: the first with the handler, then
            // each new digit, or each tone's end.
            const auto next_shown = [&](uint16_t count) {
                uint16_t n = uint16_t(count + 1);
                while (count != hooked && (c.beeps ? n % 7 != 1 : n % 18 != 0)) ++n;
                return n;
            };
            int shown = 0;
            for (const auto& [count, woken] : recorder.sleeps) {
                EXPECT_LE(uint16_t(woken - count), uint16_t(next_shown(count) - count))
                    << "a sleep from tick " << count << " past the change at " << next_shown(count);
                if (c.reads_clock) {
                    EXPECT_EQ(uint16_t(woken - count), 1);
                }
                if (next_shown(count) == woken) ++shown;
            }
            if (!c.reads_clock) {
                EXPECT_LE(recorder.sleeps.size(), size_t(shown + 4))
                    << "round " << round;  // the few ticks after hooking
            }
            for (uint16_t n = uint16_t(hooked + 2); n != uint16_t(ticks() + 1); ++n) tones += n % 7 == 1;
        }
        pc.set_frontend(nullptr);
        EXPECT_EQ(pc.take_tones().size(), c.beeps ? tones : 0);
    }
}

// Sleeping through ticks, while the program polls: it checks for a key and reads a clock that
// the ticks give (the BIOS count, DOS's time, the BIOS's time service) by turns, until a time
// is up. The host sleeps from the first few ticks on to the tick at which the wait ends, or to
// the key typed, and the wait ends at the same tick count as on a PC woken for every tick.
TEST_F(MachineTest, APollingWaitSleepsToTheTickItEndsAt) {
    enum class Clock { ticks, dos, bios };
    struct Case {
        const char* what;
        Clock clock;
        int key_after;  // ticks into the wait, or none (-1)
    };
    const Case cases[] = {
        {"the tick count, until the time is up", Clock::ticks, -1},
        {"DOS's time, until the time is up", Clock::dos, -1},
        {"the BIOS's time service, until the time is up", Clock::bios, -1},
        {"the tick count, a key typed", Clock::ticks, 40},
    };
    constexpr uint32_t WAIT = 100;  // ticks
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool sleeps_through : {false, true}) {
            SCOPED_TRACE(sleeps_through ? "sleeping through ticks" : "woken for every tick");
            Machine& pc = make();
            pc.set_sleep_through_ticks(sleeps_through);
            struct Recorder : Frontend {
                int64_t key_ns = 0;
                int sleeps = 0;
                void sleep(Machine& m, int64_t deadline_ns) override {
                    ++sleeps;
                    if (key_ns != 0 && key_ns <= deadline_ns) {
                        m.time().advance_to(key_ns);
                        m.type_key(0x1C0D);
                        key_ns = 0;
                        return;
                    }
                    m.time().advance_to(deadline_ns);
                }
            } recorder;
            const uint32_t start = ticks();
            if (c.key_after >= 0) recorder.key_ns = pc.timer().next_tick_ns() + (c.key_after - 1) * TICK_NS + TICK_NS / 3;
            pc.set_frontend(&recorder);
            const auto read_clock = [&]() -> uint32_t {
                Registers regs;
                switch (c.clock) {
                    case Clock::ticks: return pc.peek16(0x40, 0x6C);
                    case Clock::dos:
                        regs.ax = 0x2C00;
                        pc.interrupt(0x21, regs);
                        return uint32_t(regs.ch() * 60 + regs.cl()) * 6000 + regs.dh() * 100u + regs.dl();
                    case Clock::bios: pc.interrupt(0x1A, regs); return regs.dx;
                }
                return 0;
            };
            const uint32_t first = read_clock();
            bool key = false;
            for (;;) {
                if ((key = key_check())) break;
                if (read_clock() != first && ticks() - start >= WAIT) break;
            }
            // Something the world sees ends a look that runs the wait on.
            pc.out8(0x70, 0x0F);
            const uint32_t ended = ticks() - start;
            const int64_t late = pc.time().now_ns() - (pc.timer().next_tick_ns() - TICK_NS);
            pc.set_frontend(nullptr);
            EXPECT_EQ(key, c.key_after >= 0);
            EXPECT_EQ(ended, c.key_after >= 0 ? uint32_t(c.key_after) : WAIT);
            EXPECT_LT(late, TICK_NS);
            if (sleeps_through) {
                EXPECT_LE(recorder.sleeps, 8) << "the host woke for ticks the wait could not tell";
            } else {
                EXPECT_GE(recorder.sleeps, int(ended));
            }
        }
    }
}

TEST_F(MachineTest, RepeatedTickCountReadsSleep) {
    Machine& pc = make();
    uint16_t first = pc.peek16(0x40, 0x6C);
    int reads = 1;
    while (pc.peek16(0x40, 0x6C) == first) ASSERT_LT(++reads, 10);
    EXPECT_EQ(uint16_t(pc.peek16(0x40, 0x6C) - first), 1);
}

TEST_F(MachineTest, TickCountPassesMidnightAndSetsTheFlag) {
    config_.time.start_local_seconds = store::compose_time(1994, 3, 17, 23, 59, 59);
    Machine& pc = make();
    uint32_t to_go = TICKS_PER_DAY - ticks();
    EXPECT_LT(to_go, 20u);
    int64_t start = pc.time().now_ns();
    int checks = 0;
    while (pc.peek8(0x40, 0x70) == 0) {
        key_check();
        ASSERT_LT(++checks, 100) << "ticks " << ticks();
    }
    EXPECT_EQ(ticks(), 0u);
    EXPECT_GT(pc.time().now_ns() - start, int64_t(to_go - 1) * TICK_NS);
    EXPECT_LE(pc.time().now_ns() - start, int64_t(to_go) * TICK_NS);
}

TEST_F(MachineTest, CpuLoopCostsPcTimeAndTheToneIsLogged) {
    Machine& pc = make();
    int64_t start = pc.time().now_ns();
    uint32_t start_ticks = ticks();
    pc.out8(0x43, 0xB6);
    pc.out8(0x42, 0x66);
    pc.out8(0x42, 0x0A);
    uint8_t kept = pc.in8(0x61);
    pc.out8(0x61, kept | 3);
    pc.cpu_loop(2801 * 50);
    pc.out8(0x61, kept);
    std::vector<Tone> tones = pc.take_tones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].frequency_hz, 448u);
    EXPECT_EQ(tones[0].duration_ms, 50u);
    EXPECT_EQ(pc.time().now_ns() - start, 50 * MS);

    pc.cpu_loop(2801 * 1000);  // a second, with the ticks on the way
    EXPECT_GE(ticks() - start_ticks, 18u);
    EXPECT_LE(ticks() - start_ticks, 20u);
}

TEST_F(MachineTest, TypedKeysFillTheBiosRing) {
    Machine& pc = make();
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(pc.type_key(uint16_t(0x1E61 + i)));
    EXPECT_FALSE(pc.type_key(0x2064));  // sixteen slots hold fifteen keys
    for (int i = 0; i < 15; ++i) ASSERT_EQ(read_key(), 0x1E61 + i);
    EXPECT_TRUE(pc.type_key(0x2064));  // the ring wrapped
    EXPECT_EQ(read_key(), 0x2064);
}

TEST_F(MachineTest, ScriptedFrontendTypesOneKeyPerSleepAndRefusesToWaitForEver) {
    Machine& pc = make();
    test_support::ScriptedFrontend frontend(3600 * store::NS_PER_SECOND);
    pc.set_frontend(&frontend);
    frontend.queue_text("a\r");
    frontend.queue_pause(5 * store::NS_PER_SECOND);
    frontend.queue_key(0x011B);
    int looks = 0;
    frontend.set_on_sleep([&](Machine&) { ++looks; });
    int64_t start = pc.time().now_ns();

    EXPECT_EQ(read_key(), 0x1E61);
    EXPECT_EQ(read_key(), 0x1C0D);
    EXPECT_LT(pc.time().now_ns() - start, TICK_NS);  // typed without waiting
    EXPECT_EQ(read_key(), 0x011B);
    EXPECT_GE(pc.time().now_ns() - start, 5 * store::NS_PER_SECOND);
    EXPECT_LT(pc.time().now_ns() - start, 5 * store::NS_PER_SECOND + 2 * TICK_NS);
    EXPECT_GE(looks, 3);

    EXPECT_THROW(read_key(), test_support::IdleTimeout);
    EXPECT_GE(pc.time().now_ns() - start, 3605 * store::NS_PER_SECOND);
}

TEST_F(MachineTest, BatteryFileFollowsTheChipAtSleepAndIsLocked) {
    Machine& pc = make();
    std::vector<uint8_t> before = battery_file();
    pc.out8(0x70, 0x0B);
    pc.out8(0x71, 0x06);  // binary, 24 hours
    pc.out8(0x70, 0x2D);
    pc.out8(0x71, 0x77);
    EXPECT_EQ(battery_file(), before);  // written at the next sleep, not at once
    key_check();
    key_check();
    std::vector<uint8_t> after = battery_file();
    EXPECT_EQ(after[0x2D], 0x77);
    EXPECT_EQ(after[0x0B], 0x06);
    EXPECT_EQ(after[0x04], 0x12);  // the clock's bytes as they stood: a new format converts nothing
    EXPECT_EQ(after, pc.cmos_bytes());

    try {
        Machine second(config_);
        ADD_FAILURE() << "a second PC on the same battery file";
    } catch (const StartupError& e) {
        EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
    }
}

TEST_F(MachineTest, A512ByteImageGivesTheChipItsFirst256AndKeepsTheRest) {
    std::vector<uint8_t> image = store::BatteryFile::default_cmos(0);
    image.resize(512);
    for (size_t i = 256; i < 512; ++i) image[i] = uint8_t(i * 3);
    {
        std::ofstream out(config_.battery_file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    Machine& pc = make();
    EXPECT_EQ(pc.rtc().size(), 256u);
    pc.out8(0x72, 0x7F);
    pc.out8(0x73, 0xA5);  // the chip's last byte
    key_check();
    key_check();
    std::vector<uint8_t> after = battery_file();
    ASSERT_EQ(after.size(), 512u);
    EXPECT_EQ(after[0xFF], 0xA5);
    EXPECT_TRUE(std::equal(after.begin() + 256, after.end(), image.begin() + 256));
}

}  // namespace
}  // namespace pc
