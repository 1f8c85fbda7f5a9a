#include "lib/machine/screen_clock.h"

#include "lib/machine/machine_internal.h"

namespace {

constexpr int TIMER_VECTOR = 0x08;
constexpr uint16_t TICK_COUNT = 0x006C;

pc::FarAddress clock_routine()
{
    if (!machine_state.clock_routine_installed) {
        const pc::FarAddress at = attached_machine().install_routine([](pc::Registers& regs) {
            // The interrupted code gets its registers back as they were.
            const pc::Registers saved = regs;
            clock_handler();
            regs = saved;
        });
        machine_state.clock_routine_address = InterruptVector{at.segment, at.offset};
        machine_state.clock_routine_installed = true;
    }
    const InterruptVector at = machine_state.clock_routine_address;
    return pc::FarAddress{at.segment, at.offset};
}

void set_timer_vector(uint16_t segment, uint16_t offset)
{
    pc::Registers r;
    r.ax = 0x2500 | TIMER_VECTOR;
    r.ds = segment;
    r.dx = offset;
    issue_interrupt(0x21, r);
}

// Cell by cell through the PC: the handler runs at every tick and rewrites the same digits 17
// times in 18, and a word store of an unchanged cell is no change to the screen.
void copy_cells_to_screen(const uint16_t* cells)
{
    pc::ProgramSide& m = attached_machine();
    for (int i = 0; i < 8; ++i)
        m.poke16(video_segment, uint16_t(clock_offset + 2 * i), cells[i]);
}

void set_digits(int cell, int value)
{
    const int digits = to_two_digits(value);
    clock_image[cell] = uint16_t((clock_image[cell] & 0xFF00) | (digits & 0xFF));
    clock_image[cell + 1] = uint16_t((clock_image[cell + 1] & 0xFF00) | (digits >> 8));
}

}  // namespace

int to_two_digits(int value)
{
    const uint8_t v = uint8_t(value);
    return ('0' + v / 10) | ('0' + v % 10) << 8;
}

void clock_on(int row, int col, int attr)
{
    // The handler reaches the program's data through the routine installed for this machine.
    const pc::FarAddress handler = clock_routine();
    clock_offset = cell_offset(row, col);
    uint8_t at[16];
    read_video(clock_offset, at, 16);
    for (int i = 0; i < 8; ++i)
        clock_saved[i] = uint16_t(at[2 * i] | at[2 * i + 1] << 8);
    for (uint16_t& cell : clock_image)
        cell = uint16_t((cell & 0x00FF) | (uint8_t(attr) << 8));

    pc::Registers r;
    r.ax = 0x3500 | TIMER_VECTOR;
    r = issue_interrupt(0x21, r);
    previous_timer_handler = InterruptVector{r.es, r.bx};
    set_timer_vector(handler.segment, handler.offset);
}

void clock_off()
{
    // Unhooked first, so that no tick repaints the clock over the restored cells.
    set_timer_vector(previous_timer_handler.segment, previous_timer_handler.offset);
    copy_cells_to_screen(clock_saved);
}

void clock_handler()
{
    pc::ProgramSide& m = attached_machine();
    // The BIOS counts the tick and runs its own chain before the clock reads the count.
    pc::Registers chain;
    m.call_handler(pc::FarAddress{previous_timer_handler.segment, previous_timer_handler.offset},
                   chain);

    const uint32_t ticks =
        uint32_t(m.peek16(BDA, TICK_COUNT + 2)) << 16 | m.peek16(BDA, TICK_COUNT);
    // 65,544 ticks to the hour, 1,092 to the minute, 18 to the second. These round figures
    // make the hour and the minute change exactly every 65,544 and 1,092 ticks, but they do
    // not divide evenly: the last 12 ticks of each minute would read as second 60, and the
    // last 24 ticks of each hour as minute 60 (with the seconds starting again from 00). The
    // clock holds at :59 for the seconds, and at :59:59 for the end of the hour, so that every
    // field stays within 00-59 and the time never runs backwards.
    const uint32_t hours = (ticks >> 1) / 32772;
    const uint32_t rest = (ticks >> 1) % 32772;
    uint32_t minutes = (2 * rest) / 1092;
    const uint32_t minute_ticks = (2 * rest) % 1092;
    uint32_t seconds = minute_ticks / 18;
    if (seconds > 59)
        seconds = 59;
    if (minutes > 59) {
        minutes = 59;
        seconds = 59;
    }

    set_digits(6, int(seconds));
    set_digits(3, int(minutes));
    set_digits(0, int(hours));
    copy_cells_to_screen(clock_image);
}
