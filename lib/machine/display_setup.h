// Display set-up: finds out which adapter and display the program runs on (or takes them from
// the ADAPTER and MONITOR environment variables), loads the display state for the video mode
// DOS left, and installs the screen driver. The mode itself is never changed.
#pragma once
#include <cstdint>

#include "lib/machine/display_state.h"
#include "lib/machine/machine_state.h"

// Adapter codes: 0 MDA, 1 Hercules, 2 CGA, 3 MCGA, 4 EGA, 5 VGA; 255 none.
// Monitor codes: 0 monochrome, 1 colour (CGA type), 2 enhanced colour, 3 analog monochrome,
// 4 analog colour; 255 none. Both are the detection's kind numbers minus one.
inline constexpr uint8_t& adapter_code = machine_state.adapter_code;
inline constexpr uint8_t& monitor_code = machine_state.monitor_code;

// The detection records (VideoSubsystem, machine_state.h).
inline constexpr VideoSubsystem& primary = machine_state.primary;
inline constexpr VideoSubsystem& secondary = machine_state.secondary;

// BIOS display combination code (0-12) to (adapter kind, display kind).
inline constexpr VideoSubsystem DISPLAY_COMBINATIONS[13] = {
    {0, 0}, {1, 1}, {3, 2}, {0, 0}, {5, 3}, {5, 1}, {0, 0},
    {6, 4}, {6, 5}, {0, 0}, {4, 3}, {4, 4}, {4, 5},
};

// The EGA's switch setting halved (0-5) to a display kind.
inline constexpr uint8_t EGA_SWITCH_DISPLAYS[6] = {2, 3, 1, 2, 3, 1};

// The probe list (DisplayProbe, machine_state.h), run in this order; each probe is enabled at
// load.
inline constexpr int PROBE_EGA = 0;
inline constexpr int PROBE_CGA = 1;
inline constexpr int PROBE_MONO = 2;
inline constexpr DisplayProbe (&display_probes)[3] = machine_state.display_probes;

void setup_display();                 // the whole set-up, first thing at start-up
void read_video_state();              // mode and page, detection, geometry
VideoSubsystem detect_display();      // the primary subsystem
void load_screen_geometry(int mode);  // the display state for `mode`
// BIOS set-mode (mode 8 only recorded), then the geometry; part of the library's interface; ZELTIR
// itself does not call it.
void set_video_mode(int mode);

// The pieces of the detection.
void query_display_combination();
void record_probe_result(int adapter, int display);
void order_by_mode();
int crtc_present(int port);  // 1 when a CRT controller answers at index port `port`
