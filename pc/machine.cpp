#include "pc/machine.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "pc/bios/bios.h"
#include "pc/devices/display_adapter.h"
#include "pc/devices/fpu.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/devices/printer.h"
#include "pc/devices/rtc.h"
#include "pc/devices/timer.h"
#include "pc/dos/dos.h"
#include "pc/look_ahead.h"
#include "pc/memory.h"
#include "pc/port_bus.h"
#include "pc/time_source.h"
#include "store/battery_file.h"
#include "store/cmos_registers.h"

namespace pc {

namespace {

// Where install_routine puts the program's routines: 1000:0000, 1000:0004, ...
constexpr uint32_t ROUTINE_BASE = 0x10000;
constexpr uint32_t ROUTINE_STRIDE = 4;
constexpr size_t MAX_ROUTINES = 0x10000 / ROUTINE_STRIDE;

// The BIOS data area's tick count of the day, 0040:006C (dword). Only its low word counts as
// a time read: a program reads the count as one value, low word first, and a read of the
// high word alone never stands for a wait of its own.
constexpr uint32_t TICK_COUNT_LOW = 0x46C;

// How long a look ahead may take before the PC gives up on it and wakes at every tick.
constexpr int LOOK_AHEAD_TIMEOUT_MS = 2000;
// After a key the host wakes for the next few ticks, for the program is likely to act again
// soon (a key typed after a key), and a copy of the process costs the host a little at each
// of its next writes to memory; the first look is short, the looks after it reach further.
constexpr uint64_t TICKS_BEFORE_LOOKING = 4;
constexpr size_t FIRST_LOOK_SHOWN = 4, LOOK_SHOWN = 64;
constexpr uint32_t FIRST_LOOK_TICKS = 256, LOOK_TICKS = 4096;
// A tick offset of a look's answer with this bit: the tick does something that cannot be run
// ahead (a port, an interrupt, a wait); the look ends there.
constexpr uint32_t UNFORESEEN = 0x8000'0000u;

// Thrown in the copy where the chain reaches beyond what it can run ahead: a service, a wait,
// a port of a device that reaches the world outside (the printer, the CMOS written through to
// the machine's own) or that moves the ticks themselves.
struct BeyondLookAhead {};

// The ports a tick's chain may write in the copy: the end of interrupt, and the speaker with
// its counter, whose tones stay in the copy.
bool write_looked_ahead(uint16_t port, uint8_t value) {
    return port == 0x20 || port == 0x42 || port == 0x61 || (port == 0x43 && (value >> 6) == 2);
}

// The calls a copy may let the program make while it runs the program's own wait on: the
// empty keyboard check and the reads of the tick count, DOS's and the BIOS's, all of which
// answer from the ticks alone.
bool read_looked_ahead(uint8_t number, const Registers& regs) {
    const uint8_t function = regs.ah();
    return (number == 0x16 && (function == 0x01 || function == 0x11)) || (number == 0x21 && function == 0x2C) ||
           (number == 0x1A && function == 0x00);
}

// What the front-end shows of the machine: a look ahead compares it from tick to tick.
struct Shown {
    uint64_t cells = 0;
    size_t tones = 0;
    int cursor_row = 0, cursor_col = 0;
    uint8_t cursor_start = 0, cursor_end = 0;
    bool cursor_visible = false;
    bool operator==(const Shown&) const = default;
};

Shown shown_now(DisplayAdapter& display, Timer& timer) {
    const VideoView& view = display.view();
    return Shown{view.cells_generation, timer.tones().size(), view.cursor_row,    view.cursor_col,
                 view.cursor_start,     view.cursor_end,      view.cursor_visible};
}

std::string hex_address(FarAddress a) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", a.segment, a.offset);
    return text;
}

}  // namespace

struct Machine::Internals {
    // Shared, so that a call holds on to the routine it runs (which may reinstall itself, or
    // grow the table under it) without copying it: a copy of a routine that captures more than
    // a pointer or two is a heap allocation, and the timer's chain runs at every tick.
    using Routine = std::shared_ptr<const std::function<void(Registers&)>>;
    std::unordered_map<uint32_t, Routine> natives;  // by linear address
    std::vector<Routine> routines;
    bool interrupt_flag = true;
    int idle_checks = 0;
    bool idle_time_read = false;    // a clock was read since the last activity
    bool delivering_ticks = false;  // inside the timer interrupt's chain
    bool sleeping = false;          // inside the front-end's sleep
    std::string battery_error;

    // Sleeping through ticks. The program's steps are its own entries (those of its routines
    // and of the tick chain aside) and the keys typed; the empty keyboard checks among them
    // change nothing, and the rest is its activity. While there is none, nothing but ticks
    // moves the PC on, and a look ahead in a copy of it (pc/look_ahead.h) says which of the
    // coming ticks show something: `wakes` holds them, counted as `ticks` counts, ascending.
    bool sleep_through_ticks = false;
    uint64_t ticks = 0;  // run since power-on
    int depth = 0;       // routines running (natives and the program's)
    uint64_t steps = 0;
    uint64_t key_checks = 0;
    uint64_t activity_at_sleep = ~uint64_t(0);
    uint64_t ticks_at_activity = 0;
    uint64_t keys = 0, keys_at_sleep = 0;  // typed
    std::deque<uint64_t> wakes;
    int looks = 0;               // since the last activity
    int fruitless_looks = 0;     // in a row: no answer, or none past the next tick
    bool look_failed = false;    // until the next activity: every tick
    bool looking_ahead = false;  // this is the copy
    // A wait that polls (the keyboard and a clock by turns) is looked at by running the program
    // on in the copy: its reads of the ticks count as nothing done, so that its loop is no
    // activity of its own. In the copy, `going_on`: the program runs on, `copy_ticks` ticks
    // run so far, `look_shown` as it was after the last of them, `look_mark` the activity at
    // the start.
    uint64_t quiet_reads = 0;
    bool polling_at_sleep = false;
    bool going_on = false;
    uint32_t copy_ticks = 0, copy_sleeps = 0, look_most_ticks = 0;
    size_t look_most_shown = 0;
    std::vector<uint32_t> look_found;
    Shown look_shown;
    uint64_t look_mark = 0;

    uint64_t activity() const { return steps - key_checks; }
    uint64_t polling_activity() const { return steps - key_checks - quiet_reads; }
    void program_step() {
        if (depth == 0 && !delivering_ticks) ++steps;
    }
    // A step of the program's that changes nothing: a read of memory or of the ticks.
    void quiet_step() {
        if (depth == 0 && !delivering_ticks) ++quiet_reads;
    }
    void forget_plan() {
        wakes.clear();
        looks = fruitless_looks = 0;
        look_failed = false;
    }

    const Routine* code_at(FarAddress at) const {
        uint32_t linear = at.linear() & 0xFFFFF;
        if (auto it = natives.find(linear); it != natives.end()) return &it->second;
        if (linear >= ROUTINE_BASE && (linear - ROUTINE_BASE) % ROUTINE_STRIDE == 0) {
            size_t index = (linear - ROUTINE_BASE) / ROUTINE_STRIDE;
            if (index < routines.size()) return &routines[index];
        }
        return nullptr;
    }
};

namespace {

// Restores the interrupt flag on the way out of a handler, as IRET pops the flags, also when
// the handler leaves by an exception (program exit, reset).
class InterruptFlagRestore {
public:
    explicit InterruptFlagRestore(bool& flag) : flag_(flag), saved_(flag) {}
    ~InterruptFlagRestore() { flag_ = saved_; }
    bool saved() const { return saved_; }

private:
    bool& flag_;
    bool saved_;
};

uint16_t with_interrupt_bit(uint16_t flags, bool enabled) {
    return uint16_t(enabled ? (flags | Registers::INTERRUPT) : (flags & ~Registers::INTERRUPT));
}

}  // namespace

Machine::Machine(MachineConfig config) : config_(std::move(config)) {
    internals_ = std::make_unique<Internals>();
    memory_ = std::make_unique<Memory>();
    time_ = std::make_unique<TimeSource>(config_.time);
    ports_ = std::make_unique<PortBus>();
    if (config_.chip_bytes) {
        battery_ = std::make_unique<store::BatteryFile>(config_.battery_file, *config_.chip_bytes,
                                                        config_.chip_bytes_reason);
    } else {
        // A battery file that cannot be opened is a refusal at start-up, as a bad option is.
        try {
            battery_ = std::make_unique<store::BatteryFile>(config_.battery_file, time_->now_ns(),
                                                            config_.battery_read_only, config_.battery_locks);
        } catch (const store::OpenError& e) {
            throw StartupError(e.what());
        }
    }
    // No chip holds more than 256 bytes; the rest of a 512-byte image rides along unchanged, and
    // a dump of /dev/nvram or of the nvmem file gets the clock and status registers it lacks.
    rtc_ = std::make_unique<Rtc>(*time_, store::BatteryFile::chip_bytes(battery_->bytes(), time_->now_ns()));
    rtc_->attach(*ports_);
    timer_ = std::make_unique<Timer>(*time_);
    timer_->attach(*ports_);
    kbc_ = std::make_unique<KeyboardController>();
    kbc_->attach(*ports_);
    fpu_ = std::make_unique<Fpu>(config_.fpu);
    display_ = std::make_unique<DisplayAdapter>(*memory_, *ports_, config_.display);
    printer_ = std::make_unique<Printer>(config_, *time_, *this);
    bios_ = std::make_unique<Bios>(*this);
    dos_ = std::make_unique<Dos>(*this);
}

Machine::~Machine() {
    end_copies();
    try_flush_battery();
}

void Machine::power_on() {
    memory_->clear();
    internals_->routines.clear();
    internals_->interrupt_flag = true;
    internals_->idle_checks = 0;
    internals_->idle_time_read = false;
    internals_->delivering_ticks = false;
    internals_->sleeping = false;
    internals_->ticks = internals_->steps = internals_->key_checks = internals_->quiet_reads = 0;
    internals_->depth = 0;
    internals_->activity_at_sleep = ~uint64_t(0);
    internals_->ticks_at_activity = 0;
    internals_->keys = internals_->keys_at_sleep = 0;
    internals_->forget_plan();
    timer_->reset();
    display_->power_on();
    bios_->post();
    dos_->boot();
}

// ---- program side ---------------------------------------------------------------------------

void Machine::enter() {
    internals_->program_step();
    memory_->settle_pointers();
    deliver_due_ticks();
}

uint8_t Machine::in8(uint16_t port) {
    // The program's own port reads may read the time between ticks, which the copy's clock
    // cannot give as the host's will.
    if (internals_->going_on && !internals_->delivering_ticks) beyond_look_ahead();
    enter();
    if (port == store::cmos::DATA_PORT || port == store::cmos::UPPER_DATA_PORT) note_clock_read();
    return ports_->in8(port);
}

uint16_t Machine::in16(uint16_t port) {
    if (internals_->going_on && !internals_->delivering_ticks) beyond_look_ahead();
    enter();
    return ports_->in16(port);
}

void Machine::out8(uint16_t port, uint8_t value) {
    if (internals_->looking_ahead && !write_looked_ahead(port, value)) beyond_look_ahead();
    enter();
    ports_->out8(port, value);
}

void Machine::out16(uint16_t port, uint16_t value) {
    if (internals_->looking_ahead) beyond_look_ahead();
    enter();
    ports_->out16(port, value);
}

void Machine::note_time_read(uint32_t linear, int size) {
    for (int i = 0; i < size; ++i) {
        uint32_t a = (linear + uint32_t(i)) & 0xFFFFF;
        if (a == TICK_COUNT_LOW || a == TICK_COUNT_LOW + 1) {
            note_idle_check();
            return;
        }
    }
}

uint8_t Machine::peek8(uint16_t segment, uint16_t offset) {
    enter();
    uint32_t linear = Memory::linear(segment, offset);
    // The wait comes before the read, so the value read is the one after the wait.
    internals_->quiet_step();
    note_time_read(linear, 1);
    return memory_->read8(linear);
}

uint16_t Machine::peek16(uint16_t segment, uint16_t offset) {
    enter();
    uint32_t linear = Memory::linear(segment, offset);
    internals_->quiet_step();
    note_time_read(linear, 2);
    return memory_->read16(linear);
}

void Machine::poke8(uint16_t segment, uint16_t offset, uint8_t value) {
    if (internals_->going_on) program_writes_in_copy();
    enter();
    memory_->poke8(segment, offset, value);
}

void Machine::poke16(uint16_t segment, uint16_t offset, uint16_t value) {
    if (internals_->going_on) program_writes_in_copy();
    enter();
    memory_->poke16(segment, offset, value);
}

bool Machine::block_reads_time(uint16_t segment, uint16_t offset, uint16_t count) {
    return Memory::block_holds(segment, offset, count, TICK_COUNT_LOW) ||
           Memory::block_holds(segment, offset, count, TICK_COUNT_LOW + 1);
}

void Machine::far_read(uint16_t segment, uint16_t offset, void* buffer, uint16_t count) {
    enter();
    internals_->quiet_step();
    if (block_reads_time(segment, offset, count)) note_idle_check();
    memory_->read_block(segment, offset, static_cast<uint8_t*>(buffer), count);
}

void Machine::far_write(uint16_t segment, uint16_t offset, const void* buffer, uint16_t count) {
    if (internals_->going_on) program_writes_in_copy();
    enter();
    memory_->write_block(segment, offset, static_cast<const uint8_t*>(buffer), count);
}

void Machine::far_move(FarAddress from, FarAddress to, uint16_t count) {
    if (internals_->going_on) program_writes_in_copy();
    enter();
    if (block_reads_time(from.segment, from.offset, count)) note_idle_check();
    memory_->move_block(from.segment, from.offset, to.segment, to.offset, count);
}

FarAddress Machine::vector(uint8_t number) const {
    uint32_t at = uint32_t(number) * 4;
    return FarAddress{memory_->read16(at + 2), memory_->read16(at)};
}

void Machine::set_vector(uint8_t number, FarAddress target) {
    uint32_t at = uint32_t(number) * 4;
    memory_->write16(at, target.offset);
    memory_->write16(at + 2, target.segment);
}

uint16_t Machine::interrupt(uint8_t number, Registers& regs) {
    Internals& in = *internals_;
    const bool read = read_looked_ahead(number, regs);
    if (in.looking_ahead && !(in.going_on && !in.delivering_ticks && read)) beyond_look_ahead();
    enter();
    // Counted before the call, in which the PC may sleep; the keyboard's empty check counts
    // itself (note_idle_check).
    if (read && number != 0x16) in.quiet_step();
    if (number == 0x1A) note_clock_read();
    fire_vector(number, regs);
    return regs.flags;
}

void Machine::fire_vector(uint8_t number, Registers& regs) {
    // INT pushes the flags and clears IF; IRET pops the pushed flags again.
    InterruptFlagRestore restore(internals_->interrupt_flag);
    regs.flags = with_interrupt_bit(regs.flags, restore.saved());
    internals_->interrupt_flag = false;
    run_at(vector(number), regs);
    regs.flags = with_interrupt_bit(regs.flags, restore.saved());
}

void Machine::run_at(FarAddress target, Registers& regs) {
    // Anything that is neither a native routine nor one of the program's behaves as IRET.
    if (const auto* code = internals_->code_at(target)) {
        const Internals::Routine routine = *code;  // held: the routine may reinstall itself
        struct Depth {
            int& depth;
            explicit Depth(int& d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
        } depth{internals_->depth};
        (*routine)(regs);
    }
}

void Machine::set_interrupt_flag(bool enabled) {
    internals_->interrupt_flag = enabled;
    if (enabled) enter();
    else internals_->program_step();
}

bool Machine::interrupt_flag() const {
    return internals_->interrupt_flag;
}

void Machine::far_jump(FarAddress target) {
    if (internals_->looking_ahead) beyond_look_ahead();
    enter();
    if ((target.linear() & 0xFFFFF) == RESET_ENTRY.linear()) {
        try_flush_battery();
        throw MachineReset{};
    }
    const auto* code = internals_->code_at(target);
    if (!code) throw std::logic_error("far jump to " + hex_address(target) + ", where there is no code");
    Registers regs;
    regs.flags = with_interrupt_bit(regs.flags, internals_->interrupt_flag);
    const Internals::Routine routine = *code;
    (*routine)(regs);
    throw std::logic_error("the routine at " + hex_address(target) + " returned from a far jump");
}

void Machine::far_call(FarAddress target, Registers& regs) {
    enter();
    run_at(target, regs);
}

void Machine::call_handler(FarAddress target, Registers& regs) {
    enter();
    // PUSHF + CALL FAR: the handler runs with the caller's IF, and its IRET pops the pushed
    // flags.
    InterruptFlagRestore restore(internals_->interrupt_flag);
    regs.flags = with_interrupt_bit(regs.flags, restore.saved());
    run_at(target, regs);
    regs.flags = with_interrupt_bit(regs.flags, restore.saved());
}

FarAddress Machine::install_routine(std::function<void(Registers&)> routine) {
    if (internals_->routines.size() >= MAX_ROUTINES) throw std::length_error("no room for another routine");
    uint16_t offset = uint16_t(internals_->routines.size() * ROUTINE_STRIDE);
    internals_->routines.push_back(
        std::make_shared<const std::function<void(Registers&)>>(std::move(routine)));
    return FarAddress{uint16_t(ROUTINE_BASE >> 4), offset};
}

void Machine::cpu_loop(uint32_t count) {
    if (internals_->looking_ahead) beyond_look_ahead();
    enter();
    // 2,801 LOOP instructions take 1 ms on this PC.
    int64_t duration = (int64_t(count) * 1'000'000 + 1400) / 2801;
    int64_t end = time_->now_ns() + duration;
    for (;;) {
        int64_t until = end;
        if (internals_->interrupt_flag && !internals_->delivering_ticks)
            until = std::min(end, timer_->next_tick_ns());
        if (time_->now_ns() < until) time_->sleep_until(until);
        deliver_due_ticks();
        if (time_->now_ns() >= end) break;
    }
    note_activity();
}

// The coprocessor answers at once: its instructions are not entries that deliver ticks.
void Machine::fninit() {
    fpu_->fninit();
}
std::optional<uint16_t> Machine::fnstcw() {
    return fpu_->fnstcw();
}
void Machine::fldcw(uint16_t control_word) {
    fpu_->fldcw(control_word);
}
void Machine::fdisi() {
    fpu_->fdisi();
}
bool Machine::fpu_infinities_compare_equal() {
    return fpu_->infinities_compare_equal();
}

// ---- front-end side -------------------------------------------------------------------------

void Machine::set_frontend(Frontend* frontend) {
    frontend_ = frontend;
}

void Machine::catch_up() {
    if (internals_->sleeping) deliver_due_ticks();
}

bool Machine::type_key(uint16_t key_word) {
    catch_up();  // the ticks before the key come before it
    ++internals_->steps;
    ++internals_->keys;
    return bios_->store_key(key_word);
}

const VideoView& Machine::video_view() {
    catch_up();
    return display_->view();
}

std::vector<Tone> Machine::take_tones() {
    catch_up();
    return timer_->take_tones();
}

void Machine::set_sleep_through_ticks(bool on) {
    internals_->sleep_through_ticks = on;
}

std::vector<uint8_t> Machine::cmos_bytes() {
    return rtc_->bytes();
}

void Machine::flush_battery() {
    // A read-only file keeps the chip's changes pending: the launcher tells them at exit.
    if (!rtc_->dirty() || battery_->read_only() || internals_->looking_ahead) return;
    // A write that fails throws store::BatteryError, the chip staying dirty.
    battery_->write(store::BatteryFile::image_bytes(rtc_->bytes(), battery_->bytes()));
    rtc_->mark_clean();
    internals_->battery_error.clear();
}

bool Machine::try_flush_battery() {
    try {
        flush_battery();
        return true;
    } catch (const store::BatteryError& e) {
        internals_->battery_error = e.what();
        return false;
    }
}

const std::string& Machine::battery_error() const {
    return internals_->battery_error;
}

// ---- firmware and device side ---------------------------------------------------------------

void Machine::install_native(FarAddress at, std::function<void(Registers&)> routine) {
    internals_->natives[at.linear() & 0xFFFFF] =
        std::make_shared<const std::function<void(Registers&)>>(std::move(routine));
}

void Machine::sleep_until_next_event() {
    sleep_until_next_event(false);
}

void Machine::sleep_until_next_event(bool polled) {
    Internals& in = *internals_;
    if (in.going_on) return tick_in_copy();
    if (in.looking_ahead) throw BeyondLookAhead{};
    internals_->idle_checks = 0;
    try_flush_battery();
    // With interrupts off the due tick cannot be taken now; wait for the one after it.
    int64_t now = time_->now_ns();
    int64_t deadline = timer_->next_tick_ns();
    if (deadline <= now) deadline = timer_->next_tick_after(now);
    // A program that only checks for a key cannot see a tick before the screen shows it.
    // One that polls a clock on its own, between its checks for a key, is run on in the copy.
    // Its ticks run in order at the next entry with interrupts on, as the copy runs them too.
    const bool polling = polled && in.idle_time_read;
    if (in.sleep_through_ticks && (polling || (in.interrupt_flag && !in.idle_time_read))) {
        deadline = planned_wake_ns(deadline, polling);
        if (in.going_on) return tick_in_copy();  // this is the copy, which runs the program on
    }
    if (frontend_) {
        internals_->sleeping = true;
        struct Awake {
            bool& flag;
            ~Awake() { flag = false; }
        } awake{internals_->sleeping};
        frontend_->sleep(*this, deadline);
    } else {
        time_->sleep_until(deadline);
    }
    deliver_due_ticks();
    internals_->idle_checks = 0;
}

int64_t Machine::planned_wake_ns(int64_t next_tick_ns, bool polling) {
    Internals& in = *internals_;
    // The program did something since it last slept: what it did shows now, and the next
    // tick is the first that may show more. So are the next few after a key, while it may
    // act again.
    const uint64_t activity = polling ? in.polling_activity() : in.activity();
    if (activity != in.activity_at_sleep || polling != in.polling_at_sleep) {
        in.activity_at_sleep = activity;
        in.polling_at_sleep = polling;
        // What the program does of its own accord (a wait's end, a hook) is no sign of more.
        const bool keyed = in.keys != in.keys_at_sleep;
        in.keys_at_sleep = in.keys;
        in.ticks_at_activity = keyed ? in.ticks : in.ticks - TICKS_BEFORE_LOOKING;
        in.forget_plan();
        return next_tick_ns;
    }
    if (in.ticks - in.ticks_at_activity < TICKS_BEFORE_LOOKING) return next_tick_ns;
    const uint64_t next = in.ticks + 1;  // the count the tick at timer_->next_tick_ns() will have
    while (!in.wakes.empty() && in.wakes.front() < next) in.wakes.pop_front();
    if (in.wakes.empty() && !in.look_failed) look_ahead(polling);
    if (in.going_on) return next_tick_ns;
    if (in.wakes.empty()) return next_tick_ns;
    return std::max(next_tick_ns, timer_->tick_after_next_ns(in.wakes.front() - next));
}

void Machine::look_ahead(bool polling) {
    Internals& in = *internals_;
    const bool first = in.looks++ == 0;
    const size_t most_shown = first ? FIRST_LOOK_SHOWN : LOOK_SHOWN;
    const uint32_t most_ticks = first ? FIRST_LOOK_TICKS : LOOK_TICKS;
    std::optional<std::vector<uint32_t>> found;
    if (polling) {
        Copy copy = go_on_in_copy(LOOK_AHEAD_TIMEOUT_MS);
        if (copy.in_copy) return go_on_in_copy_from_here(most_shown, most_ticks);
        found = std::move(copy.answer);
    } else {
        found = run_in_copy([&] { return ticks_shown_ahead(most_shown, most_ticks); }, LOOK_AHEAD_TIMEOUT_MS);
    }
    // A look without an answer, or one that cannot get past the very next tick, wakes the
    // host at that tick to look again; after a second in a row the host wakes for every tick
    // until the program acts again.
    const bool fruitless = !found || found->empty() || (*found)[0] == UNFORESEEN;
    in.fruitless_looks = fruitless ? in.fruitless_looks + 1 : 0;
    if (in.fruitless_looks > 1) in.look_failed = true;
    if (!found || in.look_failed) return;
    const uint64_t next = in.ticks + 1;
    for (uint32_t offset : *found) in.wakes.push_back(next + (offset & ~UNFORESEEN));
}

void Machine::go_on_in_copy_from_here(size_t most_shown, uint32_t most_ticks) {
    // This is the copy: the program goes on with its wait from here, on a clock that moves
    // only from tick to tick (tick_in_copy), until it does what the host must be awake for.
    Internals& in = *internals_;
    in.looking_ahead = in.going_on = true;
    frontend_ = nullptr;
    time_->freeze();
    in.copy_ticks = in.copy_sleeps = 0;
    in.look_most_shown = most_shown;
    in.look_most_ticks = most_ticks;
    in.look_found.clear();
    in.look_shown = shown_now(*display_, *timer_);
    in.look_mark = in.polling_activity();
}

void Machine::tick_in_copy() {
    Internals& in = *internals_;
    in.idle_checks = 0;
    // What the program did since the last tick shows, or reaches beyond the copy: the host must
    // be awake at that tick. A wait with interrupts off that lets no tick in never gets there.
    if (in.polling_activity() != in.look_mark || !(shown_now(*display_, *timer_) == in.look_shown) ||
        ++in.copy_sleeps > 2 * in.look_most_ticks)
        beyond_look_ahead();
    if (in.copy_ticks >= in.look_most_ticks || in.look_found.size() >= in.look_most_shown) {
        // Nothing more shown within reach: the last tick run is where to look again.
        if (in.look_found.size() < in.look_most_shown &&
            (in.look_found.empty() || in.look_found.back() != in.copy_ticks - 1))
            in.look_found.push_back(in.copy_ticks - 1);
        answer_from_copy(std::move(in.look_found));
    }
    // As the host sleeps: with interrupts off the due tick waits for them, here to the next
    // entry after they are on again.
    const int64_t now = time_->now_ns();
    int64_t deadline = timer_->next_tick_ns();
    if (deadline <= now) deadline = timer_->next_tick_after(now);
    time_->advance_to(deadline);
    deliver_due_ticks();
}

void Machine::tick_run_in_copy() {
    Internals& in = *internals_;
    ++in.copy_ticks;
    const Shown after = shown_now(*display_, *timer_);
    if (!(after == in.look_shown)) in.look_found.push_back(in.copy_ticks - 1);
    in.look_shown = after;
}

void Machine::program_writes_in_copy() {
    // The tick chain's writes are what the look is for; the program's own end its wait: what
    // follows is no longer waiting, and need not be run ahead.
    if (!internals_->delivering_ticks) beyond_look_ahead();
}

void Machine::end_copy_here() {
    if (internals_->going_on) beyond_look_ahead();
}

void Machine::beyond_look_ahead() {
    Internals& in = *internals_;
    if (!in.going_on) throw BeyondLookAhead{};
    // Ends the copy where it stands: it never unwinds into the program or what runs it. In a
    // tick, the look ends at that tick; between ticks, at the last one run.
    const uint32_t at = in.delivering_ticks || in.copy_ticks == 0 ? in.copy_ticks : in.copy_ticks - 1;
    if (!in.look_found.empty() && in.look_found.back() == at) in.look_found.pop_back();
    in.look_found.push_back(at | UNFORESEEN);
    answer_from_copy(std::move(in.look_found));
}

std::vector<uint32_t> Machine::ticks_shown_ahead(size_t most_shown, uint32_t most_ticks) {
    // This is the copy: it runs the coming ticks at once, each at its own time, with nothing
    // but their chain running in between, as it will while the program only waits for a key.
    Internals& in = *internals_;
    in.looking_ahead = true;
    frontend_ = nullptr;
    time_->freeze();
    std::vector<uint32_t> shown;
    Shown before = shown_now(*display_, *timer_);
    for (uint32_t offset = 0; offset < most_ticks && shown.size() < most_shown; ++offset) {
        time_->advance_to(timer_->next_tick_ns());
        try {
            run_due_ticks();
        } catch (...) {
            shown.push_back(offset | UNFORESEEN);
            return shown;
        }
        const Shown after = shown_now(*display_, *timer_);
        if (!(after == before)) shown.push_back(offset);
        before = after;
    }
    // Nothing more shown within reach: the last tick looked at is where to look again.
    if (shown.size() < most_shown && (shown.empty() || shown.back() != most_ticks - 1))
        shown.push_back(most_ticks - 1);
    return shown;
}

void Machine::note_idle_check(bool key_check) {
    // The timer interrupt's chain never waits: it must return for time to move on.
    if (internals_->delivering_ticks) return;
    if (!key_check) internals_->idle_time_read = true;
    // The program's own check of the keyboard (its INT 16h, not one that DOS makes for it)
    // found nothing: a step that changed nothing.
    else if (internals_->depth == 1) ++internals_->key_checks;
    if (++internals_->idle_checks >= 2) sleep_until_next_event(true);
}

void Machine::note_clock_read() {
    internals_->idle_time_read = true;
}

void Machine::note_activity() {
    internals_->idle_checks = 0;
    internals_->idle_time_read = false;
}

void Machine::note_keyboard_empty() {
    if (frontend_ && !internals_->sleeping) frontend_->keys_wanted(*this);
}

void Machine::deliver_due_ticks() {
    // Every access of the program comes here: the common answer, no tick due, stays short.
    if (!internals_->interrupt_flag || internals_->delivering_ticks) return;
    // Far from the next tick the coarse clock answers, at a fraction of a precise read: a key's
    // answer enters the PC a few hundred times.
    const int64_t next_tick = timer_->next_tick_ns();
    if (time_->surely_before(next_tick) || next_tick > time_->now_ns()) return;
    run_due_ticks();
}

void Machine::run_due_ticks() {
    Internals& in = *internals_;
    in.delivering_ticks = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{in.delivering_ticks};
    while (timer_->next_tick_ns() <= time_->now_ns()) {
        // The tick runs at its own time, however late the host woke for it.
        TimeSource::Pin pin(*time_, timer_->next_tick_ns());
        timer_->acknowledge_tick();
        note_activity();
        const uint64_t video_before = memory_->video_writes();
        const size_t tones_before = timer_->tones().size();
        Registers regs;
        fire_vector(0x08, regs);
        memory_->settle_pointers();
        ++in.ticks;
        if (in.going_on) tick_run_in_copy();
        // A tick that shows what the look ahead did not foresee: the plan no longer holds.
        if (!in.wakes.empty() &&
            (memory_->video_writes() != video_before || timer_->tones().size() != tones_before) &&
            !std::binary_search(in.wakes.begin(), in.wakes.end(), in.ticks))
            in.wakes.clear();
    }
}

Memory& Machine::memory() {
    return *memory_;
}
PortBus& Machine::ports() {
    return *ports_;
}
TimeSource& Machine::time() {
    return *time_;
}
Rtc& Machine::rtc() {
    return *rtc_;
}
store::BatteryFile& Machine::battery() {
    return *battery_;
}
Timer& Machine::timer() {
    return *timer_;
}
KeyboardController& Machine::keyboard_controller() {
    return *kbc_;
}
DisplayAdapter& Machine::display() {
    return *display_;
}
Fpu& Machine::fpu() {
    return *fpu_;
}
Bios& Machine::bios() {
    return *bios_;
}
Dos& Machine::dos() {
    return *dos_;
}
Printer& Machine::printer() {
    return *printer_;
}

}  // namespace pc
