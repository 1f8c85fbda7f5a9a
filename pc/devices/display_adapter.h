#pragma once
// The display adapter: the hardware half of the PC's display, per MachineConfig::display.
//
// What it decodes on the port bus:
//   CRT controller, index + data: 3B4h/3B5h on MDA and Hercules (and on EGA/VGA in the
//     monochrome mode), 3D4h/3D5h on CGA, MCGA, EGA and VGA in the colour modes. A controller
//     the adapter does not have is not there: its ports read FFh.
//   Status port: 3BAh with the monochrome controller, 3DAh with the colour one. On a Hercules
//     card bit 7 (vertical sync) changes as it is polled; on an MDA it stays put.
//   Mode control 3B8h / 3D8h, colour select 3D9h (CGA, MCGA), Hercules configuration 3BFh.
//   EGA/VGA: graphics controller 3CEh/3CFh, sequencer 3C4h/3C5h, miscellaneous output 3C2h
//     (read back at 3CCh on the VGA; bit 0 moves the CRT controller between 3Bxh and 3Dxh).
//
// What the screen shows is what the controller says: the cursor is the cursor-location
// register minus the start address, its shape registers 0Ah/0Bh; the geometry and the mode
// come from the BIOS data area the video BIOS keeps.
#include <array>
#include <cstdint>

#include "pc/devices/video_view.h"
#include "pc/machine_config.h"

namespace pc {

class Memory;
class PortBus;

class DisplayAdapter {
public:
    // The adapter reads video memory and the BIOS data area; it answers on the bus its kind
    // decodes.
    DisplayAdapter(const Memory& memory, PortBus& ports, DisplayKind kind);
    ~DisplayAdapter();
    DisplayAdapter(const DisplayAdapter&) = delete;
    DisplayAdapter& operator=(const DisplayAdapter&) = delete;

    // Power-on: registers at their reset values, the ports mapped on the machine's bus. The
    // video BIOS (Bios::post) then sets the power-on mode.
    void power_on();

    DisplayKind kind() const { return kind_; }
    bool is_ega_or_vga() const { return kind_ == DisplayKind::ega || kind_ == DisplayKind::vga; }
    // Monochrome adapters: MDA and Hercules (mode 7 only, video memory at B000h).
    bool is_monochrome_card() const { return kind_ == DisplayKind::mda || kind_ == DisplayKind::hercules; }
    // Whether the adapter's BIOS keeps the row count (40:84h) and character height (40:85h).
    bool bios_keeps_rows() const { return is_ega_or_vga() || kind_ == DisplayKind::mcga; }

    // The CRT controller's index port in force: 3B4h or 3D4h.
    uint16_t crtc_base() const { return crtc_base_; }
    // EGA/VGA: move the controller (miscellaneous output bit 0); fixed on the other adapters.
    void select_crtc_base(uint16_t base);

    static constexpr int CRTC_REGISTERS = 0x19;  // 00h-18h on EGA/VGA; 00h-11h on a 6845
    static constexpr int GRAPHICS_REGISTERS = 9;
    static constexpr int SEQUENCER_REGISTERS = 5;

    // Direct register access, as the video BIOS programs them (no port decoding involved).
    uint8_t crtc(uint8_t index) const;
    void set_crtc(uint8_t index, uint8_t value);
    uint8_t graphics(uint8_t index) const;
    void set_mode_control(uint8_t value);
    void set_colour_select(uint8_t value) { colour_select_ = value; }
    void set_misc_output(uint8_t value);

    // The port side, as the bus calls it.
    uint8_t read_port(uint16_t port);
    void write_port(uint16_t port, uint8_t value);
    // Whether the adapter answers on the port (with its present configuration).
    bool decodes(uint16_t port) const;

    // What the display shows; valid until the next call.
    const VideoView& view();

private:
    int crtc_count() const;
    uint8_t read_status();

    const Memory& memory_;
    PortBus& ports_;
    DisplayKind kind_;
    uint16_t crtc_base_ = 0x3D4;
    uint8_t crtc_index_ = 0;
    std::array<uint8_t, CRTC_REGISTERS> crtc_{};
    uint8_t graphics_index_ = 0;
    std::array<uint8_t, GRAPHICS_REGISTERS> graphics_{};
    uint8_t sequencer_index_ = 0;
    std::array<uint8_t, SEQUENCER_REGISTERS> sequencer_{};
    uint8_t mode_control_ = 0;
    uint8_t colour_select_ = 0;
    uint8_t misc_output_ = 0;
    uint8_t hercules_config_ = 0;
    uint32_t status_reads_ = 0;  // the retrace bits follow the polling
    // The last view, and where and when its cells were copied.
    VideoView view_;
    uint32_t view_base_ = 0;
    uint64_t view_writes_ = 0;
    bool view_copied_ = false;
};

}  // namespace pc
