#include "pc/devices/display_adapter.h"

#include <bit>
#include <cstring>

#include "pc/bios_data_area.h"
#include "pc/memory.h"
#include "pc/port_bus.h"

namespace pc {

namespace {

constexpr uint16_t MONO_CRTC = 0x3B4, COLOUR_CRTC = 0x3D4;
constexpr uint16_t MONO_STATUS = 0x3BA, COLOUR_STATUS = 0x3DA;
constexpr uint16_t MONO_MODE = 0x3B8, COLOUR_MODE = 0x3D8, COLOUR_SELECT = 0x3D9;
constexpr uint16_t HERCULES_CONFIG = 0x3BF;
constexpr uint16_t MISC_WRITE = 0x3C2, MISC_READ = 0x3CC;
constexpr uint16_t SEQUENCER_INDEX = 0x3C4, SEQUENCER_DATA = 0x3C5;
constexpr uint16_t GRAPHICS_INDEX = 0x3CE, GRAPHICS_DATA = 0x3CF;

constexpr uint8_t CURSOR_OFF = 0x20;  // cursor start register bit 5

}  // namespace

DisplayAdapter::DisplayAdapter(const Memory& memory, PortBus& ports, DisplayKind kind)
    : memory_(memory), ports_(ports), kind_(kind) {}

DisplayAdapter::~DisplayAdapter() = default;

int DisplayAdapter::crtc_count() const {
    // A 6845 has 18 registers; the EGA's and VGA's controllers have 25.
    return is_ega_or_vga() ? CRTC_REGISTERS : 0x12;
}

void DisplayAdapter::power_on() {
    view_copied_ = false;  // memory starts afresh: copy the page again
    crtc_.fill(0);
    graphics_.fill(0);
    sequencer_.fill(0);
    crtc_index_ = graphics_index_ = sequencer_index_ = 0;
    mode_control_ = colour_select_ = hercules_config_ = 0;
    status_reads_ = 0;
    crtc_base_ = is_monochrome_card() ? MONO_CRTC : COLOUR_CRTC;
    // Colour addressing, the way an EGA/VGA comes up with a colour display attached.
    misc_output_ = is_ega_or_vga() ? 0x67 : 0;
    graphics_[0x08] = 0xFF;  // bit mask: every bit written

    PortBus& bus = ports_;
    auto map = [&](uint16_t port) {
        bus.map(
            port, [this, port] { return read_port(port); }, [this, port](uint8_t v) { write_port(port, v); });
    };
    const bool mono_ports = is_monochrome_card() || is_ega_or_vga();
    const bool colour_ports = !is_monochrome_card();
    if (mono_ports)
        for (uint16_t p : {MONO_CRTC, uint16_t(MONO_CRTC + 1), MONO_MODE, MONO_STATUS}) map(p);
    if (kind_ == DisplayKind::hercules) map(HERCULES_CONFIG);
    if (colour_ports)
        for (uint16_t p : {COLOUR_CRTC, uint16_t(COLOUR_CRTC + 1), COLOUR_MODE, COLOUR_SELECT, COLOUR_STATUS})
            map(p);
    if (is_ega_or_vga())
        for (uint16_t p :
             {MISC_WRITE, MISC_READ, SEQUENCER_INDEX, SEQUENCER_DATA, GRAPHICS_INDEX, GRAPHICS_DATA})
            map(p);
}

void DisplayAdapter::select_crtc_base(uint16_t base) {
    if (!is_ega_or_vga()) return;
    set_misc_output(uint8_t(base == MONO_CRTC ? (misc_output_ & ~1) : (misc_output_ | 1)));
}

void DisplayAdapter::set_misc_output(uint8_t value) {
    misc_output_ = value;
    if (is_ega_or_vga()) crtc_base_ = (value & 1) ? COLOUR_CRTC : MONO_CRTC;
}

uint8_t DisplayAdapter::crtc(uint8_t index) const {
    return index < crtc_count() ? crtc_[index] : 0;
}

void DisplayAdapter::set_crtc(uint8_t index, uint8_t value) {
    if (index < crtc_count()) crtc_[index] = value;
}

uint8_t DisplayAdapter::graphics(uint8_t index) const {
    return index < GRAPHICS_REGISTERS ? graphics_[index] : 0;
}

void DisplayAdapter::set_mode_control(uint8_t value) {
    mode_control_ = value;
}

bool DisplayAdapter::decodes(uint16_t port) const {
    const bool mono_group =
        port == MONO_CRTC || port == MONO_CRTC + 1 || port == MONO_MODE || port == MONO_STATUS;
    const bool colour_group = port == COLOUR_CRTC || port == COLOUR_CRTC + 1 || port == COLOUR_MODE ||
                              port == COLOUR_SELECT || port == COLOUR_STATUS;
    if (is_ega_or_vga()) {
        // One controller, at the address the miscellaneous output register selects.
        if (mono_group) return port != MONO_MODE && crtc_base_ == MONO_CRTC;
        if (colour_group) return port != COLOUR_MODE && port != COLOUR_SELECT && crtc_base_ == COLOUR_CRTC;
        if (port == MISC_READ) return kind_ == DisplayKind::vga;
        return port == MISC_WRITE || port == SEQUENCER_INDEX || port == SEQUENCER_DATA ||
               port == GRAPHICS_INDEX || port == GRAPHICS_DATA;
    }
    if (is_monochrome_card())
        return mono_group || (port == HERCULES_CONFIG && kind_ == DisplayKind::hercules);
    return colour_group;  // CGA, MCGA
}

uint8_t DisplayAdapter::read_status() {
    // The retrace bits follow the polling: horizontal retrace every other read, vertical
    // retrace for four reads in sixteen, so a program waiting for either sees it come and go.
    const uint32_t n = status_reads_++;
    const bool horizontal = n & 1;
    const bool vertical = (n & 0x0C) == 0;
    if (crtc_base_ == MONO_CRTC) {
        // Bit 0 horizontal drive, bit 3 video. Only a Hercules card drives bit 7: low during
        // vertical sync. An MDA (and an EGA/VGA in the monochrome mode) holds it high.
        uint8_t status = 0xF0 | (horizontal ? 0x01 : 0) | (horizontal ? 0x08 : 0);
        if (kind_ == DisplayKind::hercules && vertical) status &= 0x7F;
        return status;
    }
    // Bit 0 display disabled (any retrace), bit 3 vertical retrace.
    uint8_t status = 0;
    if (horizontal || vertical) status |= 0x01;
    if (vertical) status |= 0x08;
    return is_ega_or_vga() ? status : uint8_t(0xF0 | status);
}

uint8_t DisplayAdapter::read_port(uint16_t port) {
    if (!decodes(port)) return 0xFF;
    switch (port) {
        case MONO_CRTC:
        case COLOUR_CRTC: return crtc_index_;
        case MONO_CRTC + 1:
        case COLOUR_CRTC + 1: return crtc_index_ < crtc_count() ? crtc_[crtc_index_] : 0xFF;
        case MONO_STATUS:
        case COLOUR_STATUS: return read_status();
        case MISC_READ: return misc_output_;
        case SEQUENCER_INDEX: return sequencer_index_;
        case SEQUENCER_DATA:
            return sequencer_index_ < SEQUENCER_REGISTERS ? sequencer_[sequencer_index_] : 0xFF;
        case GRAPHICS_INDEX: return graphics_index_;
        case GRAPHICS_DATA: return graphics_index_ < GRAPHICS_REGISTERS ? graphics_[graphics_index_] : 0xFF;
        default: return 0xFF;  // mode control, colour select, configuration: write-only
    }
}

void DisplayAdapter::write_port(uint16_t port, uint8_t value) {
    if (!decodes(port)) return;
    switch (port) {
        case MONO_CRTC:
        case COLOUR_CRTC: crtc_index_ = uint8_t(value & (is_ega_or_vga() ? 0x3F : 0x1F)); break;
        case MONO_CRTC + 1:
        case COLOUR_CRTC + 1:
            if (crtc_index_ >= crtc_count()) break;
            // VGA: bit 7 of the vertical retrace end register protects registers 00h-07h,
            // all but the line compare bit of the overflow register.
            if (kind_ == DisplayKind::vga && (crtc_[0x11] & 0x80) && crtc_index_ <= 0x07) {
                if (crtc_index_ == 0x07) crtc_[0x07] = uint8_t((crtc_[0x07] & ~0x10) | (value & 0x10));
                break;
            }
            crtc_[crtc_index_] = value;
            break;
        case MONO_MODE:
        case COLOUR_MODE: mode_control_ = value; break;
        case COLOUR_SELECT: colour_select_ = value; break;
        case HERCULES_CONFIG: hercules_config_ = value; break;
        case MISC_WRITE: set_misc_output(value); break;
        case SEQUENCER_INDEX: sequencer_index_ = uint8_t(value & 0x07); break;
        case SEQUENCER_DATA:
            if (sequencer_index_ < SEQUENCER_REGISTERS) sequencer_[sequencer_index_] = value;
            break;
        case GRAPHICS_INDEX: graphics_index_ = uint8_t(value & 0x0F); break;
        case GRAPHICS_DATA:
            if (graphics_index_ < GRAPHICS_REGISTERS) graphics_[graphics_index_] = value;
            break;
        default: break;
    }
}

const VideoView& DisplayAdapter::view() {
    const Memory& memory = memory_;
    VideoView& v = view_;
    const uint8_t mode = memory.peek8(bda::SEGMENT, bda::VIDEO_MODE) & 0x7F;
    int cols = memory.peek8(bda::SEGMENT, bda::COLUMNS);
    int rows = bios_keeps_rows() ? memory.peek8(bda::SEGMENT, bda::ROWS_MINUS_ONE) + 1 : 25;
    // A trampled data area must not make a screen of nothing.
    cols = cols > 0 ? cols : 80;
    rows = rows > 0 ? rows : 25;
    const bool text_mode = mode <= 3 || mode == 7;
    const size_t count = size_t(rows) * size_t(cols);
    const uint16_t segment = mode == 7 ? 0xB000 : 0xB800;
    const uint32_t base = Memory::linear(segment, 0) + memory.peek16(bda::SEGMENT, bda::PAGE_OFFSET);

    if (!view_copied_ || mode != v.mode || rows != v.rows || cols != v.cols || base != view_base_) {
        v.mode = mode;
        v.text_mode = text_mode;
        v.monochrome = mode == 7;
        v.rows = rows;
        v.cols = cols;
        v.cells.assign(count, 0x0720);
        view_base_ = base;
        view_copied_ = false;
        ++v.cells_generation;
        v.row_generation.assign(size_t(rows), v.cells_generation);
    }
    // The page lies below the end of the first MiB for any geometry the data area can hold;
    // past video memory its writes are not counted, so there it is compared every time.
    const size_t bytes = count * 2;
    const bool counted = base + bytes <= Memory::VIDEO_END;
    if (text_mode && (!view_copied_ || !counted || memory.video_writes() != view_writes_)) {
        view_writes_ = memory.video_writes();
        view_copied_ = true;
        const uint8_t* page = memory.bytes(base);
        // Row by row where anything changed, so that each row says when it last changed.
        const uint64_t next = v.cells_generation + 1;
        bool changed = false;
        const bool same =
            std::endian::native == std::endian::little && std::memcmp(v.cells.data(), page, bytes) == 0;
        for (size_t r = 0; r < size_t(rows) && !same; ++r) {
            uint16_t* row = v.cells.data() + r * size_t(cols);
            const uint8_t* from = page + r * size_t(cols) * 2;
            bool row_changed = false;
            if constexpr (std::endian::native == std::endian::little) {
                row_changed = std::memcmp(row, from, size_t(cols) * 2) != 0;
                if (row_changed) std::memcpy(row, from, size_t(cols) * 2);
            } else {
                for (size_t i = 0; i < size_t(cols); ++i) {
                    const uint16_t cell = uint16_t(from[2 * i] | from[2 * i + 1] << 8);
                    row_changed |= row[i] != cell;
                    row[i] = cell;
                }
            }
            if (row_changed) v.row_generation[r] = next;
            changed |= row_changed;
        }
        if (changed) v.cells_generation = next;
    }
    view_copied_ = true;

    v.cursor_start = crtc_[0x0A] & 0x1F;
    v.cursor_end = crtc_[0x0B] & 0x1F;
    const int start = (crtc_[0x0C] << 8) | crtc_[0x0D];
    const int location = (crtc_[0x0E] << 8) | crtc_[0x0F];
    const int position = location - start;
    const bool on_screen = position >= 0 && size_t(position) < count;
    v.cursor_row = on_screen ? position / v.cols : 0;
    v.cursor_col = on_screen ? position % v.cols : 0;
    v.cursor_visible = v.text_mode && on_screen && !(crtc_[0x0A] & CURSOR_OFF);
    return v;
}

}  // namespace pc
