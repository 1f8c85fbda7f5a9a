// Everything lib/machine keeps from call to call, in one record with the values it has at load
// written beside each field. A restart in the same process puts the record back as a whole
// (reset_machine_state), so a field added here can never keep a value from the run before.
// The names the layers above use (video_mode, screen_rows, dos_error, ...) are declared by the
// headers of their subjects as names of these fields.
#pragma once
#include <cstdint>

// The seven cell and rectangle operations of the screen driver (screen_driver.h).
struct ScreenDriver {
    void (*put_cell)(int row, int col, int attr, int ch);
    void (*scroll_screen_up)();
    void (*scroll_rect_up)(int top, int left, int bottom, int right, int lines, int attr);
    void (*scroll_rect_down)(int top, int left, int bottom, int right, int lines, int attr);
    void (*fill_attr)(int row, int col, int attr, int count);
    void (*save_span)(int row, int first_col, int last_col, void* buffer);
    void (*restore_span)(int row, int first_col, int last_col, const void* buffer);

    bool operator==(const ScreenDriver&) const = default;
};

// One detection record: adapter kind and display kind, numbered from 1; (0, 0) is empty.
struct VideoSubsystem {
    uint8_t adapter;
    uint8_t display;

    bool operator==(const VideoSubsystem&) const = default;
};

// The display probes (display_setup.cpp), run in the order of the list below.
void probe_ega();
void probe_cga();
void probe_mono();
struct DisplayProbe {
    void (*probe)();
    bool enabled;

    bool operator==(const DisplayProbe&) const = default;
};

struct InterruptVector {
    uint16_t segment;
    uint16_t offset;

    bool operator==(const InterruptVector&) const = default;
};

// The library's drawing mode for put_cell: plain stores, or exclusive-or into the cell (how the
// graphics-mode software cursor is drawn and removed again). The values are those of the
// EGA/VGA data-rotate register's function bits.
inline constexpr uint8_t DRAW_PLAIN = 0x00;
inline constexpr uint8_t DRAW_XOR = 0x18;

struct MachineState {
    // The display state (display_state.h): the standard 80 x 25 colour text screen until the
    // display set-up loads the real one.
    uint16_t video_segment = 0xB800;
    uint16_t video_base = 0xB800;
    uint16_t screen_rows = 25;
    uint16_t screen_cols = 80;
    uint8_t video_mode = 3;
    uint8_t video_page = 0;
    uint16_t cell_bytes = 2;
    uint8_t cell_width = 0;
    uint8_t cell_height = 0;
    uint8_t screen_row = 0;
    uint8_t screen_col = 0;
    uint8_t screen_attr = 0x07;
    uint8_t cursor_char = 0x5F;
    uint8_t drawing_mode = DRAW_PLAIN;

    // Empty until install_screen_driver runs.
    ScreenDriver screen_driver = {};

    // The display detection (display_setup.h): 255 is "not detected yet".
    uint8_t adapter_code = 255;
    uint8_t monitor_code = 255;
    VideoSubsystem primary = {0, 0};
    VideoSubsystem secondary = {0, 0};
    DisplayProbe display_probes[3] = {{probe_ega, true}, {probe_cga, true}, {probe_mono, true}};

    // The DOS and BIOS wrappers (dos_bios.h): the last DOS error code, and the paragraph of the
    // transfer buffer that DOS gave the program, 0 until it is asked for.
    uint16_t dos_error = 0;
    uint16_t transfer_segment = 0;

    // The on-screen clock (screen_clock.h): its cells "00:00:00", the cells under it, where it
    // stands, and the timer vector it chains to.
    uint16_t clock_image[8] = {'0' | 0x0700, '0' | 0x0700, ':' | 0x0700, '0' | 0x0700,
                               '0' | 0x0700, ':' | 0x0700, '0' | 0x0700, '0' | 0x0700};
    uint16_t clock_saved[8] = {};
    uint16_t clock_offset = 0;
    InterruptVector previous_timer_handler = {0, 0};
    // The clock handler's far address on the attached machine, installed on first use.
    bool clock_routine_installed = false;
    InterruptVector clock_routine_address = {0, 0};

    // The stopwatch (timing.h): the tick count at its last reading and the interval it gave.
    uint32_t previous_ticks = 0;
    uint32_t previous_interval = 0;

    bool operator==(const MachineState&) const = default;
};

extern MachineState machine_state;

// The whole record back to its values at load, as for a program started afresh (the link to
// the PC stays: the host sets it).
void reset_machine_state();
