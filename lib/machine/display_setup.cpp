#include "lib/machine/display_setup.h"

#include <cstdlib>

#include "lib/entry/number_routines.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/machine_internal.h"
#include "lib/machine/screen_driver.h"

namespace {

constexpr uint8_t ADAPTER_MDA = 1;
constexpr uint8_t ADAPTER_HERCULES = 2;
constexpr uint8_t ADAPTER_CGA = 3;
constexpr uint8_t ADAPTER_EGA = 5;
constexpr uint8_t DISPLAY_MONOCHROME = 1;
constexpr uint8_t DISPLAY_COLOUR = 2;

constexpr int MONO_CRTC = 0x3B4;
constexpr int COLOUR_CRTC = 0x3D4;
constexpr int MONO_STATUS = 0x3BA;
constexpr int RETRACE_READS = 32768;

VideoSubsystem combination(int code)
{
    return code <= 12 ? DISPLAY_COMBINATIONS[code] : VideoSubsystem{0, 0};
}

int current_mode()
{
    pc::Registers r;
    r.ax = 0x0F00;
    return issue_interrupt(0x10, r).al();
}

void read_environment_code(const char* name, uint8_t* code)
{
    const char* value = std::getenv(name);
    if (value != nullptr)
        *code = uint8_t(text_to_int(value));
}

}  // namespace

void setup_display()
{
    read_environment_code("ADAPTER", &adapter_code);
    read_environment_code("MONITOR", &monitor_code);
    read_video_state();
    install_screen_driver();
}

void read_video_state()
{
    pc::Registers r;
    r.ax = 0x0F00;
    r = issue_interrupt(0x10, r);
    video_mode = r.al();
    video_page = r.bh();
    const VideoSubsystem found = detect_display();
    if (adapter_code == 255)
        adapter_code = uint8_t(found.adapter - 1);
    if (monitor_code == 255)
        monitor_code = uint8_t(found.display - 1);
    load_screen_geometry(video_mode);
}

VideoSubsystem detect_display()
{
    query_display_combination();
    for (DisplayProbe& p : display_probes) {
        if (p.enabled)
            p.probe();
    }
    order_by_mode();
    return primary;
}

void query_display_combination()
{
    pc::Registers r;
    r.ax = 0x1A00;
    r = issue_interrupt(0x10, r);
    if (r.al() != 0x1A)
        return;
    if (r.bh() != 0)
        secondary = combination(r.bh());
    primary = combination(r.bl());
    for (DisplayProbe& p : display_probes)
        p.enabled = false;
    // The BIOS does not tell an MDA from a Hercules card: the probe does.
    for (VideoSubsystem* s : {&primary, &secondary}) {
        if (s->adapter == ADAPTER_MDA) {
            *s = VideoSubsystem{0, 0};
            display_probes[PROBE_MONO].enabled = true;
        }
    }
}

void probe_ega()
{
    pc::Registers r;
    r.ax = 0x1200;
    r.bx = 0x0010;
    r = issue_interrupt(0x10, r);
    if (r.bl() == 0x10)
        return;
    const int setting = r.cl() / 2;
    // Switch settings above 11 do not exist; such a display is recorded as unknown.
    const uint8_t display = setting < 6 ? EGA_SWITCH_DISPLAYS[setting] : 0;
    record_probe_result(ADAPTER_EGA, display);
    // The EGA occupies the controller ports of the display it drives.
    if (display == DISPLAY_MONOCHROME) {
        display_probes[PROBE_MONO].enabled = false;
    } else {
        display_probes[PROBE_CGA].enabled = false;
    }
}

void probe_cga()
{
    if (crtc_present(COLOUR_CRTC))
        record_probe_result(ADAPTER_CGA, DISPLAY_COLOUR);
}

void probe_mono()
{
    if (!crtc_present(MONO_CRTC))
        return;
    // Only the Hercules card drives bit 7 of the status port (its vertical retrace).
    const int first = in_byte(MONO_STATUS) & 0x80;
    bool changed = false;
    for (int i = 0; i < RETRACE_READS && !changed; ++i)
        changed = (in_byte(MONO_STATUS) & 0x80) != first;
    record_probe_result(changed ? ADAPTER_HERCULES : ADAPTER_MDA, DISPLAY_MONOCHROME);
}

void record_probe_result(int adapter, int display)
{
    VideoSubsystem& slot = primary.adapter == 0 ? primary : secondary;
    slot = VideoSubsystem{uint8_t(adapter), uint8_t(display)};
}

void order_by_mode()
{
    if (secondary.adapter == 0)
        return;
    const bool monochrome_mode = (current_mode() & 7) == 7;
    const bool primary_is_mono = primary.display == DISPLAY_MONOCHROME;
    if (monochrome_mode != primary_is_mono) {
        const VideoSubsystem t = primary;
        primary = secondary;
        secondary = t;
    }
}

int crtc_present(int port)
{
    // The cursor-location-low register holds whatever is written to it.
    out_byte(port, 0x0F);
    const int kept = in_byte(port + 1);
    out_byte(port + 1, 0x66);
    attached_machine().cpu_loop(256);
    const int read_back = in_byte(port + 1);
    out_byte(port + 1, kept);
    return read_back == 0x66 ? 1 : 0;
}

void load_screen_geometry(int mode)
{
    pc::ProgramSide& m = attached_machine();
    cell_height = m.peek8(BDA, 0x0085);
    screen_cols = m.peek8(BDA, 0x004A);
    screen_rows = uint8_t(m.peek8(BDA, 0x0084) + 1);
    const uint16_t page_offset = m.peek16(BDA, 0x004E);
    screen_row = 0;
    screen_col = 0;
    cell_bytes = 2;
    screen_attr = 0x07;
    video_base = 0xB800;

    // The BIOSes of the adapters up to the MCGA (codes 0-3) do not keep the row count at
    // 0040:0084h, so their text modes are taken as 25 rows; the EGA and VGA keep it, and
    // their 43- and 50-row modes come from there.
    const bool mono_class = int8_t(adapter_code) <= 1;  // MDA, Hercules or none
    if (mode <= 3) {
        if (adapter_code <= 3) {
            screen_rows = 25;
            screen_cols = mode <= 1 ? 40 : 80;
        }
    } else if (mode <= 5) {
        screen_rows = 25;
        screen_cols = 40;
        screen_attr = 0x01;
        cell_bytes = 16;
        cell_width = 8;
        cell_height = 8;
    } else if (mode == 6) {
        screen_rows = 25;
        screen_cols = 80;
        cell_bytes = 8;
        cell_width = 8;
        cell_height = 8;
    } else if (mode == 7 || mode == 8) {
        video_base = 0xB000;
        if (mono_class) {
            screen_rows = 25;
            screen_cols = 80;
        }
        if (mode == 7) {
            cell_width = 8;
            cell_height = 8;
        } else {
            screen_attr = 0x01;
            cell_bytes = 17;
            cell_width = 9;
            cell_height = 14;
        }
    } else {
        video_base = 0xA000;
        cell_bytes = uint16_t(4 * cell_height);
        cell_width = 8;
    }
    video_segment = uint16_t(video_base + page_offset / 16);
}

void set_video_mode(int mode)
{
    if (mode != 8) {
        // Mode 8 (Hercules graphics) is no BIOS mode: it is only recorded.
        pc::Registers r;
        r.ax = uint16_t(mode & 0xFF);
        issue_interrupt(0x10, r);
        video_mode = uint8_t(mode & 0x7F);
    } else {
        video_mode = 8;
    }
    video_page = 0;
    load_screen_geometry(video_mode);
}
