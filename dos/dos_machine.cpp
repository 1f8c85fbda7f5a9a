#include "dos/dos_machine.h"

#include <functional>
#include <new>

extern "C" {
uint32_t dos_in8(uint32_t port);
uint32_t dos_in16(uint32_t port);
void dos_out8(uint32_t port, uint32_t value);
void dos_out16(uint32_t port, uint32_t value);
void dos_far_move(uint32_t from_segment, uint32_t from_offset, uint32_t to_segment, uint32_t to_offset,
                  uint32_t count);
uint32_t dos_flags();
void dos_set_interrupt_flag(uint32_t enabled);
void dos_cpu_loop(uint32_t count);
uint32_t dos_transfer(uint32_t kind, uint32_t target, pc::Registers* regs);
void dos_fninit();
void dos_fnstcw(uint16_t* word);
void dos_fldcw(const uint16_t* word);
void dos_fdisi();
uint32_t dos_infinities_compare_equal();
uint32_t dos_code_segment();
uint32_t dos_routine_entry(uint32_t index);
void dos_break_entry();
void dos_critical_error_entry();
volatile uint8_t break_requested = 0;
void dos_run_routine(uint32_t index, pc::Registers* regs);
}

namespace {

enum Transfer : uint32_t { INT = 0, FAR_CALL = 1, HANDLER_CALL = 2, FAR_JUMP = 3 };

constexpr uint16_t INTERRUPT_FLAG = 0x0200;
constexpr int ROUTINES = 4;  // as many entries as routine_entry.asm has

uint32_t far_target(pc::FarAddress at) {
    return uint32_t(at.segment) << 16 | at.offset;
}

// The vectors the program set through DOS, with what they held before its first change.
struct SavedVector {
    uint8_t number;
    pc::FarAddress before;
};
constinit SavedVector saved_vectors[16] = {};
int saved_count = 0;

pc::Registers raw_interrupt(uint8_t number, pc::Registers regs) {
    dos_transfer(INT, number, &regs);
    return regs;
}

void note_vector_change(uint8_t number) {
    for (int i = 0; i < saved_count; ++i)
        if (saved_vectors[i].number == number) return;
    if (saved_count == int(sizeof saved_vectors / sizeof saved_vectors[0])) return;
    pc::Registers r;
    r.ax = uint16_t(0x3500 | number);
    r = raw_interrupt(0x21, r);
    saved_vectors[saved_count++] = SavedVector{number, pc::FarAddress{r.es, r.bx}};
}

class DosMachine final : public pc::ProgramSide {
public:
    constexpr DosMachine() = default;

    uint8_t in8(uint16_t port) override { return uint8_t(dos_in8(port)); }
    uint16_t in16(uint16_t port) override { return uint16_t(dos_in16(port)); }
    void out8(uint16_t port, uint8_t value) override { dos_out8(port, value); }
    void out16(uint16_t port, uint16_t value) override { dos_out16(port, value); }

    uint8_t peek8(uint16_t segment, uint16_t offset) override {
        uint8_t value = 0;
        far_read(segment, offset, &value, 1);
        return value;
    }
    uint16_t peek16(uint16_t segment, uint16_t offset) override {
        uint8_t bytes[2];
        far_read(segment, offset, bytes, 2);
        return uint16_t(bytes[0] | bytes[1] << 8);
    }
    void poke8(uint16_t segment, uint16_t offset, uint8_t value) override {
        far_write(segment, offset, &value, 1);
    }
    void poke16(uint16_t segment, uint16_t offset, uint16_t value) override {
        const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
        far_write(segment, offset, bytes, 2);
    }
    void far_read(uint16_t segment, uint16_t offset, void* buffer, uint16_t count) override {
        dos_far_move(segment, offset, program_data_segment, near_offset(buffer), count);
    }
    void far_write(uint16_t segment, uint16_t offset, const void* buffer, uint16_t count) override {
        dos_far_move(program_data_segment, near_offset(buffer), segment, offset, count);
    }
    void far_move(pc::FarAddress from, pc::FarAddress to, uint16_t count) override {
        dos_far_move(from.segment, from.offset, to.segment, to.offset, count);
    }

    uint16_t interrupt(uint8_t number, pc::Registers& regs) override {
        if (break_requested && !in_routine) end_program_now();
        if (number == 0x21 && regs.ah() == 0x25) note_vector_change(regs.al());
        if (number == 0x21 && regs.ah() == 0x4C) give_back_vectors();
        return uint16_t(dos_transfer(INT, number, &regs));
    }

    void set_interrupt_flag(bool enabled) override { dos_set_interrupt_flag(enabled); }
    bool interrupt_flag() const override { return dos_flags() & INTERRUPT_FLAG; }

    [[noreturn]] void far_jump(pc::FarAddress target) override {
        pc::Registers regs;
        dos_transfer(FAR_JUMP, far_target(target), &regs);
        for (;;) {}
    }
    void far_call(pc::FarAddress target, pc::Registers& regs) override {
        dos_transfer(FAR_CALL, far_target(target), &regs);
    }
    void call_handler(pc::FarAddress target, pc::Registers& regs) override {
        dos_transfer(HANDLER_CALL, far_target(target), &regs);
    }

    pc::FarAddress install_routine(std::function<void(pc::Registers&)> routine) override {
        if (routine_count == ROUTINES) return pc::FarAddress{0, 0};
        new (routines[routine_count]) Routine(static_cast<Routine&&>(routine));
        return pc::FarAddress{uint16_t(dos_code_segment()),
                              uint16_t(dos_routine_entry(uint32_t(routine_count++)))};
    }

    void cpu_loop(uint32_t count) override { dos_cpu_loop(count); }

    void fninit() override { dos_fninit(); }
    std::optional<uint16_t> fnstcw() override {
        // A word no coprocessor stores after FNINIT: left as it is, no coprocessor answered.
        uint16_t word = 0x5A5A;
        dos_fnstcw(&word);
        if (word == 0x5A5A) return std::nullopt;
        return word;
    }
    void fldcw(uint16_t control_word) override { dos_fldcw(&control_word); }
    void fdisi() override { dos_fdisi(); }
    bool fpu_infinities_compare_equal() override { return dos_infinities_compare_equal() != 0; }

    void run_routine(uint32_t index, pc::Registers& regs) {
        in_routine = true;
        (*std::launder(reinterpret_cast<Routine*>(routines[index])))(regs);
        in_routine = false;
    }

private:
    // Near data lies in the program's data segment at the pointer's value.
    static uint16_t near_offset(const void* p) { return uint16_t(reinterpret_cast<uintptr_t>(p)); }

    // Raw room for the routines, made as they are installed: the machine is constant-initialised,
    // since no static constructor runs on DOS.
    using Routine = std::function<void(pc::Registers&)>;
    alignas(Routine) unsigned char routines[ROUTINES][sizeof(Routine)] = {};
    int routine_count = 0;
    bool in_routine = false;
};

constinit DosMachine machine;

}  // namespace

pc::ProgramSide& dos_machine() {
    return machine;
}

extern "C" void dos_run_routine(uint32_t index, pc::Registers* regs) {
    machine.run_routine(index, *regs);
}

void give_back_vectors() {
    dos_set_interrupt_flag(0);
    for (int i = saved_count - 1; i >= 0; --i) {
        pc::Registers r;
        r.ax = uint16_t(0x2500 | saved_vectors[i].number);
        r.ds = saved_vectors[i].before.segment;
        r.dx = saved_vectors[i].before.offset;
        raw_interrupt(0x21, r);
    }
    saved_count = 0;
    dos_set_interrupt_flag(1);
}

namespace {

// The cursor's lines as the program found them, given back when a break ends it.
uint16_t cursor_lines_at_start = 0x0607;

uint16_t code_offset(void (*entry)()) {
    return uint16_t(reinterpret_cast<uintptr_t>(entry));
}

void set_vector(uint8_t number, uint16_t offset) {
    pc::Registers r;
    r.ax = uint16_t(0x2500 | number);
    r.ds = uint16_t(dos_code_segment());
    r.dx = offset;
    machine.interrupt(0x21, r);
}

}  // namespace

void take_breaks_and_critical_errors() {
    pc::Registers r;
    r.ax = 0x0300;
    r.bx = uint16_t(machine.peek8(0x40, 0x62) << 8);
    r = raw_interrupt(0x10, r);
    cursor_lines_at_start = r.cx;
    set_vector(0x1B, code_offset(dos_break_entry));
    set_vector(0x23, code_offset(dos_break_entry));
    set_vector(0x24, code_offset(dos_critical_error_entry));
}

void end_program_now() {
    break_requested = 0;
    give_back_vectors();
    // The screen as Quit leaves it: blank in light grey on black, the cursor at the top left
    // in its shape at start.
    const uint8_t page = machine.peek8(0x40, 0x62);
    pc::Registers r;
    r.ax = 0x0600;
    r.bx = 0x0700;
    r.cx = 0;
    r.dx = uint16_t(machine.peek8(0x40, 0x84) << 8 | uint8_t(machine.peek16(0x40, 0x4A) - 1));
    if ((r.dx >> 8) == 0) r.dx = uint16_t(24 << 8 | (r.dx & 0xFF));
    raw_interrupt(0x10, r);
    r = pc::Registers{};
    r.ax = 0x0200;
    r.bx = uint16_t(page << 8);
    raw_interrupt(0x10, r);
    r = pc::Registers{};
    r.ax = 0x0100;
    r.cx = cursor_lines_at_start;
    raw_interrupt(0x10, r);
    r = pc::Registers{};
    r.ax = 0x4C00;
    raw_interrupt(0x21, r);
    for (;;) {}
}
