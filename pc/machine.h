#pragma once
// The PC: owns every device and firmware area and is the only door the program has to them.
//
// The program (through lib/machine) sees nothing but its program side (pc/program_side.h),
// which the machine implements.
//
// The front-end side (term/, the scenario harness, host/) looks at the machine between the
// program's steps: when the PC sleeps it calls Frontend::sleep, which brings the display up
// to date and types keys.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/devices/tone.h"
#include "pc/devices/video_view.h"
#include "pc/firmware_side.h"
#include "pc/machine_config.h"
#include "pc/program_exit.h"
#include "pc/program_side.h"
#include "pc/registers.h"
#include "pc/startup_error.h"

namespace pc {

class Memory;
class PortBus;
class TimeSource;
class Rtc;
class Timer;
class KeyboardController;
class DisplayAdapter;
class Fpu;
class Bios;
class Dos;
class Printer;

// What a front-end is asked to do when the program has nothing to do until the next tick or
// key: bring its view of the machine up to date, then wait until `deadline_ns` (PC time, see
// TimeSource::now_ns) or until it has typed at least one key (Machine::type_key). With a
// virtual time source the front-end moves the time itself (TimeSource::advance_to).
class Frontend {
public:
    virtual ~Frontend() = default;
    virtual void sleep(class Machine& machine, int64_t deadline_ns) = 0;
    // The program found the BIOS keyboard buffer empty: keys that the front-end holds, typed
    // earlier than the buffer had room for, go in now (Machine::type_key), as a keyboard hands
    // over what it holds once the buffer has room. No waiting here.
    virtual void keys_wanted(class Machine& machine) { (void)machine; }
};

class Machine final : public FirmwareSide {
public:
    explicit Machine(MachineConfig config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Power-on: POST (BIOS data area, vectors, ROM tables, CMOS checksum test) and DOS boot.
    // Also the restart after MachineReset: memory and the program's routines start afresh,
    // the RTC chip (battery-backed) keeps its bytes and its clock.
    void power_on();

    // ---- program side (pc/program_side.h) ---------------------------------------------
    uint8_t in8(uint16_t port) override;
    uint16_t in16(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    void out16(uint16_t port, uint16_t value) override;
    uint8_t peek8(uint16_t segment, uint16_t offset) override;
    uint16_t peek16(uint16_t segment, uint16_t offset) override;
    void poke8(uint16_t segment, uint16_t offset, uint8_t value) override;
    void poke16(uint16_t segment, uint16_t offset, uint16_t value) override;
    void far_read(uint16_t segment, uint16_t offset, void* buffer, uint16_t count) override;
    void far_write(uint16_t segment, uint16_t offset, const void* buffer, uint16_t count) override;
    void far_move(FarAddress from, FarAddress to, uint16_t count) override;
    uint16_t interrupt(uint8_t number, Registers& regs) override;
    void set_interrupt_flag(bool enabled) override;
    bool interrupt_flag() const override;
    // F000:FFF0 throws MachineReset.
    [[noreturn]] void far_jump(FarAddress target) override;
    void far_call(FarAddress target, Registers& regs) override;
    void call_handler(FarAddress target, Registers& regs) override;
    FarAddress install_routine(std::function<void(Registers&)> routine) override;
    // A virtual clock moves on; a real one is slept on.
    void cpu_loop(uint32_t count) override;
    void fninit() override;
    std::optional<uint16_t> fnstcw() override;
    void fldcw(uint16_t control_word) override;
    void fdisi() override;
    bool fpu_infinities_compare_equal() override;

    // ---- front-end side -----------------------------------------------------------------
    void set_frontend(Frontend* frontend);

    // Type one BIOS key word into the BIOS keyboard buffer, as the keyboard interrupt does.
    // Returns false (and the caller may beep) when the buffer is full.
    bool type_key(uint16_t key_word);

    // Valid until the next call; the cells are copied out of video memory only when it changed.
    const VideoView& video_view();
    std::vector<Tone> take_tones();  // the tones since the last call
    // The RTC chip's bytes as the program would read them (clock registers in the current
    // format), without the transient UIP bit of register A.
    std::vector<uint8_t> cmos_bytes() override;
    // Write pending battery changes to the battery file (atomic). Called at every sleep, at
    // exit and at reset. A read-only battery file keeps them pending (rtc().dirty()). Throws store::BatteryError (store/battery_file.h) when the file cannot be
    // written; the changes stay pending and the old file intact.
    void flush_battery();
    // The same where a failure must not stop the machine (sleep, reset, destruction): returns
    // false and keeps the message in battery_error() (empty once a flush succeeds).
    bool try_flush_battery() override;
    const std::string& battery_error() const override;

    // ---- firmware and device side -------------------------------------------------------
    // Put a native routine (BIOS, DOS, ROM stub) at a fixed far address (replacing one
    // already there). Addresses are compared as linear addresses, as the processor would.
    void install_native(FarAddress at, std::function<void(Registers&)> routine) override;
    // The interrupt vector table entry `number` (0000:number*4), read and written directly.
    FarAddress vector(uint8_t number) const override;
    void set_vector(uint8_t number, FarAddress target) override;
    // The PC has nothing to do until the next tick or key: flush the battery, let the
    // front-end run (without one: a virtual clock jumps to the next tick, a real one is slept
    // on), then deliver the ticks that are due. With interrupts off the ticks wait for them to
    // be on again, so a service that waits for a key must enable interrupts (as the BIOS does).
    void sleep_until_next_event() override;
    // Checks that cannot change before the next tick or key (an empty keyboard check, a time
    // read) call this; the second in a row with no activity in between sleeps. A program read
    // of the BIOS tick count's low word (0040:006C-006D) counts as one by itself. Ignored
    // inside the timer interrupt's chain, which must return for time to move on. `key_check`:
    // an empty keyboard check, which no tick can answer.
    void note_idle_check(bool key_check = false) override;
    // Sleeping through ticks: while the program does nothing but wait for a key, the ticks it
    // cannot see need not wake the host. After it did something the host wakes for the next
    // few ticks; from then on the PC looks ahead, in a copy of itself (pc/look_ahead.h),
    // which of the coming ticks change what the front-end shows (the screen, the cursor, a
    // tone), and sleeps until the first of them. The ticks due on the way run when the host
    // wakes, in order, each at its own PC time, and before any key typed or look taken at the
    // display (type_key, video_view, take_tones). A wait that polls a clock the ticks give
    // is looked at by running the program on in the copy, to the tick at which it does
    // something. Off: the host wakes for every tick.
    void set_sleep_through_ticks(bool on);
    // Where the program leaves its entry (it returns, or an exception leaves it): in a copy
    // that runs the program on, the copy ends there at once, as at anything else beyond it (the
    // host then wakes at that tick and meets it itself); in the PC itself, nothing.
    void end_copy_here();
    // The program read a clock (the RTC's ports, INT 1Ah, which DOS's time goes through):
    // until the next activity it may be waiting for time, and no tick is slept through but
    // by running its wait on in the copy.
    void note_clock_read() override;
    // Something happened (a tick, a key, a write): the idle count starts again.
    void note_activity() override;
    // The keyboard service found the BIOS buffer empty: the front-end types in what it holds
    // (Frontend::keys_wanted). So a program that empties the buffer (INT 16h 01h and 00h until
    // none is waiting) takes every key typed before, also those beyond the buffer's room.
    void note_keyboard_empty() override;
    // Deliver the timer ticks that are due (when the interrupt flag is set).
    void deliver_due_ticks();

    const MachineConfig& config() const override { return config_; }
    Memory& memory() override;
    PortBus& ports() override;
    TimeSource& time() override;
    Rtc& rtc() override;
    store::BatteryFile& battery() override;
    Timer& timer() override;
    KeyboardController& keyboard_controller() override;
    DisplayAdapter& display() override;
    Fpu& fpu() override;
    Bios& bios() override;
    Dos& dos();
    Printer& printer() override;

private:
    // deliver_due_ticks once a tick is due.
    void run_due_ticks();
    void enter();                                   // every program-side entry: deliver due ticks
    void catch_up();                                // inside a sleep: the ticks due by now
    // `polled`: the sleep of an idle check, where the program's own wait may run on in a copy.
    void sleep_until_next_event(bool polled);
    // Sleeping through ticks: the next one shown. `polling`: the program reads a clock between
    // its checks, and its wait is run on in the copy.
    int64_t planned_wake_ns(int64_t next_tick_ns, bool polling);
    void look_ahead(bool polling);  // which of the coming ticks show something
    // In the copy that runs the program on: it starts here, each of its sleeps runs the next
    // tick, and whatever reaches beyond it ends it (it answers and ends where it stands).
    void go_on_in_copy_from_here(size_t most_shown, uint32_t most_ticks);
    void tick_in_copy();
    void tick_run_in_copy();  // after each tick the copy runs
    [[noreturn]] void beyond_look_ahead();
    void program_writes_in_copy();
    // In the copy: the offsets from the next tick of those that show something (at most
    // `most_shown`, within `most_ticks`).
    std::vector<uint32_t> ticks_shown_ahead(size_t most_shown, uint32_t most_ticks);
    void note_time_read(uint32_t linear, int size);  // a read of the BIOS tick count
    static bool block_reads_time(uint16_t segment, uint16_t offset, uint16_t count);
    void fire_vector(uint8_t number, Registers& regs);
    void run_at(FarAddress target, Registers& regs);

    MachineConfig config_;
    std::unique_ptr<Memory> memory_;
    std::unique_ptr<TimeSource> time_;
    std::unique_ptr<PortBus> ports_;
    std::unique_ptr<store::BatteryFile> battery_;
    std::unique_ptr<Rtc> rtc_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<KeyboardController> kbc_;
    std::unique_ptr<DisplayAdapter> display_;
    std::unique_ptr<Fpu> fpu_;
    std::unique_ptr<Printer> printer_;
    std::unique_ptr<Bios> bios_;
    std::unique_ptr<Dos> dos_;
    Frontend* frontend_ = nullptr;
    struct Internals;
    std::unique_ptr<Internals> internals_;
};

}  // namespace pc
