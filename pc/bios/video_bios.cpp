// INT 10h: the video services, as the BIOS of the machine's adapter answers them.
#include <algorithm>
#include <array>

#include "pc/bios/bios.h"
#include "pc/devices/display_adapter.h"
#include "pc/memory.h"
#include "pc/port_bus.h"

namespace pc {

namespace {

constexpr uint16_t MONO_CRTC = 0x3B4, COLOUR_CRTC = 0x3D4;
constexpr uint16_t BLANK = 0x0720;

// The BIOS modes: geometry, memory, and the 6845 parameters (registers 00h-0Fh) of the
// CGA/MDA-compatible timing each mode starts from.
struct ModeInfo {
    uint8_t mode;
    bool text;
    uint8_t cols;
    uint8_t graphics_rows;    // graphics modes: rows of text cells
    uint8_t graphics_height;  // graphics modes: character height
    uint16_t segment;
    uint16_t page_size;
    uint8_t mode_control;  // 3x8h
    uint8_t palette;       // 3D9h
    std::array<uint8_t, 16> crtc;
};

constexpr std::array<uint8_t, 16> CRTC_40 = {0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06, 0x19, 0x1C,
                                             0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 16> CRTC_80 = {0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C,
                                             0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 16> CRTC_GRAPHICS = {0x38, 0x28, 0x2D, 0x0A, 0x7F, 0x06, 0x64, 0x70,
                                                   0x02, 0x01, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 16> CRTC_MONO = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19,
                                               0x02, 0x0D, 0x0B, 0x0C, 0x00, 0x00, 0x00, 0x00};

// clang-format off
constexpr ModeInfo MODES[] = {
    {0x00, true, 40, 25, 8, 0xB800, 0x0800, 0x2C, 0x30, CRTC_40},
    {0x01, true, 40, 25, 8, 0xB800, 0x0800, 0x28, 0x30, CRTC_40},
    {0x02, true, 80, 25, 8, 0xB800, 0x1000, 0x2D, 0x30, CRTC_80},
    {0x03, true, 80, 25, 8, 0xB800, 0x1000, 0x29, 0x30, CRTC_80},
    {0x04, false, 40, 25, 8, 0xB800, 0x4000, 0x2A, 0x30, CRTC_GRAPHICS},
    {0x05, false, 40, 25, 8, 0xB800, 0x4000, 0x2E, 0x30, CRTC_GRAPHICS},
    {0x06, false, 80, 25, 8, 0xB800, 0x4000, 0x1E, 0x3F, CRTC_GRAPHICS},
    {0x07, true, 80, 25, 14, 0xB000, 0x1000, 0x29, 0x00, CRTC_MONO},
    {0x0D, false, 40, 25, 8, 0xA000, 0x2000, 0x29, 0x30, CRTC_GRAPHICS},
    {0x0E, false, 80, 25, 8, 0xA000, 0x4000, 0x29, 0x30, CRTC_GRAPHICS},
    {0x0F, false, 80, 25, 14, 0xA000, 0x8000, 0x29, 0x30, CRTC_GRAPHICS},
    {0x10, false, 80, 25, 14, 0xA000, 0x8000, 0x29, 0x30, CRTC_GRAPHICS},
    {0x11, false, 80, 30, 16, 0xA000, 0xA000, 0x29, 0x30, CRTC_GRAPHICS},
    {0x12, false, 80, 30, 16, 0xA000, 0xA000, 0x29, 0x30, CRTC_GRAPHICS},
    {0x13, false, 40, 25, 8, 0xA000, 0x0000, 0x29, 0x30, CRTC_GRAPHICS},
};
// clang-format on

const ModeInfo* find_mode(uint8_t mode) {
    for (const auto& m : MODES)
        if (m.mode == mode) return &m;
    return nullptr;
}

bool adapter_has_mode(DisplayKind kind, uint8_t mode) {
    switch (kind) {
        case DisplayKind::mda:
        case DisplayKind::hercules: return mode == 0x07;
        case DisplayKind::cga: return mode <= 0x06;
        case DisplayKind::mcga: return mode <= 0x06 || mode == 0x11 || mode == 0x13;
        case DisplayKind::ega:  // with its enhanced colour display: no monochrome modes
            return mode <= 0x06 || mode == 0x0D || mode == 0x0E || mode == 0x10;
        case DisplayKind::vga: return mode <= 0x07 || (mode >= 0x0D && mode <= 0x13);
    }
    return false;
}

bool is_text_mode(uint8_t mode) {
    return mode <= 0x03 || mode == 0x07;
}

// A page of text keeps whole 256-byte blocks: 80 x 25 takes 1000h, 80 x 50 2000h.
uint16_t text_page_size(int rows, int cols) {
    return uint16_t((rows * cols * 2 + 0xFF) & ~0xFF);
}

}  // namespace

// ---- state in the BIOS data area ----------------------------------------------------------

int Bios::screen_cols() const {
    const int cols = machine_.memory().peek8(bda::SEGMENT, bda::COLUMNS);
    return cols > 0 ? cols : 80;
}

int Bios::screen_rows() const {
    // Only the EGA, VGA and MCGA BIOSes keep the row count; the others always have 25.
    if (!machine_.display().bios_keeps_rows()) return 25;
    return machine_.memory().peek8(bda::SEGMENT, bda::ROWS_MINUS_ONE) + 1;
}

uint16_t Bios::video_base() const {
    const uint8_t mode = machine_.memory().peek8(bda::SEGMENT, bda::VIDEO_MODE) & 0x7F;
    if (mode == 0x07) return 0xB000;
    if (mode >= 0x0D) return 0xA000;
    return 0xB800;
}

uint32_t Bios::page_base(uint8_t page) const {
    const uint16_t page_size = machine_.memory().peek16(bda::SEGMENT, bda::PAGE_SIZE);
    return Memory::linear(video_base(), 0) + uint32_t(page) * page_size;
}

int Bios::page_count() const {
    const Memory& memory = machine_.memory();
    const uint8_t mode = memory.peek8(bda::SEGMENT, bda::VIDEO_MODE) & 0x7F;
    const uint16_t page_size = memory.peek16(bda::SEGMENT, bda::PAGE_SIZE);
    if (!is_text_mode(mode) || page_size == 0) return 1;
    const DisplayAdapter& display = machine_.display();
    if (display.is_monochrome_card()) return 1;
    const uint32_t buffer = display.is_ega_or_vga() ? 0x8000 : 0x4000;
    return int(std::min<uint32_t>(8, buffer / page_size));
}

bool Bios::in_text_mode() const {
    return is_text_mode(machine_.memory().peek8(bda::SEGMENT, bda::VIDEO_MODE) & 0x7F);
}

void Bios::update_crtc_cursor() {
    Memory& memory = machine_.memory();
    const uint8_t page = memory.peek8(bda::SEGMENT, bda::ACTIVE_PAGE);
    const uint16_t position = memory.peek16(bda::SEGMENT, uint16_t(bda::CURSOR_POSITIONS + 2 * page));
    const uint16_t start = uint16_t(memory.peek16(bda::SEGMENT, bda::PAGE_OFFSET) / 2);
    const uint16_t location = uint16_t(start + (position >> 8) * screen_cols() + (position & 0xFF));
    DisplayAdapter& display = machine_.display();
    display.set_crtc(0x0C, uint8_t(start >> 8));
    display.set_crtc(0x0D, uint8_t(start));
    display.set_crtc(0x0E, uint8_t(location >> 8));
    display.set_crtc(0x0F, uint8_t(location));
}

// ---- services -----------------------------------------------------------------------------

uint8_t Bios::text_char_height(uint8_t mode) const {
    switch (machine_.display().kind()) {
        case DisplayKind::vga:
            if (scan_lines_ == 400) return 16;
            if (scan_lines_ == 350 || mode == 0x07) return 14;
            return 8;
        case DisplayKind::mcga: return 16;
        case DisplayKind::cga: return 8;
        case DisplayKind::ega:
        case DisplayKind::mda:
        case DisplayKind::hercules: return 14;
    }
    return 8;
}

void Bios::set_mode(uint8_t requested) {
    DisplayAdapter& display = machine_.display();
    Memory& memory = machine_.memory();
    const bool keep_memory = requested & 0x80;
    const uint8_t mode = requested & 0x7F;
    const ModeInfo* info = find_mode(mode);
    if (!info || !adapter_has_mode(display.kind(), mode)) return;  // not a mode of this adapter

    const uint8_t height = info->text ? text_char_height(mode) : info->graphics_height;
    const int rows = info->text ? 25 : info->graphics_rows;
    const uint16_t crtc_base = mode == 0x07 ? MONO_CRTC : COLOUR_CRTC;

    memory.poke8(bda::SEGMENT, bda::VIDEO_MODE, mode);
    memory.poke16(bda::SEGMENT, bda::COLUMNS, info->cols);
    memory.poke16(bda::SEGMENT, bda::PAGE_SIZE,
                  info->text ? text_page_size(rows, info->cols) : info->page_size);
    memory.poke16(bda::SEGMENT, bda::PAGE_OFFSET, 0);
    for (int page = 0; page < 8; ++page)
        memory.poke16(bda::SEGMENT, uint16_t(bda::CURSOR_POSITIONS + 2 * page), 0);
    memory.poke8(bda::SEGMENT, bda::ACTIVE_PAGE, 0);
    memory.poke16(bda::SEGMENT, bda::CRTC_BASE, crtc_base);
    memory.poke8(bda::SEGMENT, bda::MODE_CONTROL, info->mode_control);
    memory.poke8(bda::SEGMENT, bda::PALETTE, info->palette);
    memory.poke16(bda::SEGMENT, bda::CHAR_HEIGHT, height);
    if (display.bios_keeps_rows()) memory.poke8(bda::SEGMENT, bda::ROWS_MINUS_ONE, uint8_t(rows - 1));
    if (display.is_ega_or_vga()) {
        const uint8_t info_byte = memory.peek8(bda::SEGMENT, bda::EGA_INFO);
        memory.poke8(bda::SEGMENT, bda::EGA_INFO, uint8_t((info_byte & 0x7F) | (keep_memory ? 0x80 : 0)));
    }

    // The controller: its timing for the mode, the character cell, cursor and start address.
    display.select_crtc_base(crtc_base);
    for (uint8_t i = 0; i < 16; ++i) display.set_crtc(i, info->crtc[i]);
    if (display.is_ega_or_vga()) {
        display.set_crtc(0x09, uint8_t(height - 1));
        display.set_crtc(0x12, uint8_t(rows * height - 1));
        display.set_crtc(0x14, mode == 0x07 ? 0x0D : 0x1F);  // underline location
        display.set_crtc(0x17, 0xA3);
    }
    display.set_mode_control(info->mode_control);
    if (!display.is_monochrome_card()) display.set_colour_select(info->palette);
    set_cursor_shape(mode == 0x07 ? 0x0B : 0x06, mode == 0x07 ? 0x0C : 0x07);
    update_crtc_cursor();

    if (keep_memory) return;
    if (info->text) {
        uint32_t size = 0x4000;  // CGA, MCGA
        if (display.kind() == DisplayKind::mda) size = 0x1000;
        else if (display.kind() == DisplayKind::hercules || display.is_ega_or_vga()) size = 0x8000;
        // One block fill, as the BIOS's REP STOSW: 16K words through the counted writes of
        // memory cost a tenth of the start-up.
        uint8_t* cells = memory.pointer(Memory::linear(info->segment, 0));
        for (uint32_t i = 0; i < size; i += 2) {
            cells[i] = uint8_t(BLANK);
            cells[i + 1] = uint8_t(BLANK >> 8);
        }
    } else {
        const uint32_t size = info->segment == 0xA000 ? 0x10000 : 0x4000;
        std::fill_n(memory.pointer(Memory::linear(info->segment, 0)), size, uint8_t(0));
    }
}

void Bios::set_cursor_shape(uint8_t start, uint8_t end) {
    machine_.memory().poke16(bda::SEGMENT, bda::CURSOR_SHAPE, uint16_t((start << 8) | end));
    machine_.display().set_crtc(0x0A, start);
    machine_.display().set_crtc(0x0B, end);
}

void Bios::set_cursor_position(uint8_t page, uint8_t row, uint8_t col) {
    if (page >= 8) return;
    Memory& memory = machine_.memory();
    memory.poke16(bda::SEGMENT, uint16_t(bda::CURSOR_POSITIONS + 2 * page), uint16_t((row << 8) | col));
    if (page == memory.peek8(bda::SEGMENT, bda::ACTIVE_PAGE)) update_crtc_cursor();
}

void Bios::select_page(uint8_t page) {
    if (page >= page_count()) return;
    Memory& memory = machine_.memory();
    memory.poke8(bda::SEGMENT, bda::ACTIVE_PAGE, page);
    memory.poke16(bda::SEGMENT, bda::PAGE_OFFSET,
                  uint16_t(page * memory.peek16(bda::SEGMENT, bda::PAGE_SIZE)));
    update_crtc_cursor();
}

void Bios::scroll(uint8_t page, bool up, uint8_t lines, uint8_t attr, int top, int left, int bottom,
                  int right) {
    if (!in_text_mode()) return;  // this PC's display shows text only
    bottom = std::min(bottom, screen_rows() - 1);
    right = std::min(right, screen_cols() - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    const int moved = (lines == 0 || lines >= height) ? 0 : height - lines;
    Memory& memory = machine_.memory();
    const uint32_t base = page_base(page);
    const int cols = screen_cols();
    auto cell = [&](int row, int col) { return base + uint32_t(row * cols + col) * 2; };
    for (int i = 0; i < moved; ++i) {
        const int to = up ? top + i : bottom - i;
        const int from = up ? to + lines : to - lines;
        for (int col = left; col <= right; ++col)
            memory.write16(cell(to, col), memory.read16(cell(from, col)));
    }
    const uint16_t blank = uint16_t((attr << 8) | ' ');
    for (int i = moved; i < height; ++i) {
        const int row = up ? top + i : bottom - i;
        for (int col = left; col <= right; ++col) memory.write16(cell(row, col), blank);
    }
}

void Bios::write_cells(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count, bool with_attr) {
    if (!in_text_mode() || page >= 8) return;
    Memory& memory = machine_.memory();
    const uint16_t position = memory.peek16(bda::SEGMENT, uint16_t(bda::CURSOR_POSITIONS + 2 * page));
    const int cols = screen_cols();
    const int first = (position >> 8) * cols + (position & 0xFF);
    const int last = std::min(first + int(count), screen_rows() * cols);  // not past the page
    const uint32_t base = page_base(page);
    for (int i = first; i < last; ++i) {
        const uint32_t at = base + uint32_t(i) * 2;
        memory.write8(at, ch);
        if (with_attr) memory.write8(at + 1, attr);
    }
}

void Bios::beep() {
    // Counter 2 at 1331 (896 Hz), square wave, the speaker on for half a second.
    PortBus& ports = machine_.ports();
    ports.out8(0x43, 0xB6);
    ports.out8(0x42, 0x33);
    ports.out8(0x42, 0x05);
    const uint8_t saved = ports.in8(0x61);
    ports.out8(0x61, uint8_t(saved | 0x03));
    // The BIOS waits with interrupts on: the clock keeps ticking through the tone.
    machine_.set_interrupt_flag(true);
    machine_.cpu_loop(2801 * 500);
    ports.out8(0x61, saved);
}

void Bios::teletype(uint8_t ch, uint8_t page, uint8_t attr, bool with_attr) {
    Memory& memory = machine_.memory();
    if (page >= 8) page = memory.peek8(bda::SEGMENT, bda::ACTIVE_PAGE);
    const uint16_t position = memory.peek16(bda::SEGMENT, uint16_t(bda::CURSOR_POSITIONS + 2 * page));
    int row = position >> 8, col = position & 0xFF;
    const int rows = screen_rows(), cols = screen_cols();
    const uint32_t base = page_base(page);
    auto line_feed = [&] {
        if (++row < rows) return;
        row = rows - 1;
        // The new line takes the attribute of the cell the cursor is on.
        const uint8_t blank_attr =
            in_text_mode() ? memory.read8(base + uint32_t(row * cols + col) * 2 + 1) : 0;
        scroll(page, true, 1, blank_attr, 0, 0, rows - 1, cols - 1);
    };
    switch (ch) {
        case 0x07: beep(); return;
        case 0x08:
            if (col > 0) --col;
            break;
        case 0x0A: line_feed(); break;
        case 0x0D: col = 0; break;
        default:
            if (in_text_mode() && row < rows && col < cols) {
                const uint32_t at = base + uint32_t(row * cols + col) * 2;
                memory.write8(at, ch);  // the cell keeps its attribute
                if (with_attr) memory.write8(at + 1, attr);
            }
            if (++col >= cols) {
                col = 0;
                line_feed();
            }
            break;
    }
    set_cursor_position(page, uint8_t(row), uint8_t(col));
}

void Bios::load_font(uint8_t height) {
    // Only the text modes change their geometry with the font: as many rows as fit the scan
    // lines of the mode (350 on the EGA; 200, 350 or 400 on the VGA).
    Memory& memory = machine_.memory();
    const uint8_t mode = memory.peek8(bda::SEGMENT, bda::VIDEO_MODE) & 0x7F;
    if (!is_text_mode(mode)) return;
    const int lines = machine_.display().kind() == DisplayKind::vga ? scan_lines_ : 350;
    const int rows = lines / height;
    const int cols = screen_cols();
    memory.poke8(bda::SEGMENT, bda::ROWS_MINUS_ONE, uint8_t(rows - 1));
    memory.poke16(bda::SEGMENT, bda::CHAR_HEIGHT, height);
    memory.poke16(bda::SEGMENT, bda::PAGE_SIZE, text_page_size(rows, cols));
    DisplayAdapter& display = machine_.display();
    display.set_crtc(0x09, uint8_t(height - 1));
    display.set_crtc(0x12, uint8_t(rows * height - 1));
    if (mode == 0x07)
        set_cursor_shape(height == 14 ? 0x0B : uint8_t(height - 2),
                         height == 14 ? 0x0C : uint8_t(height - 1));
    else set_cursor_shape(0x06, 0x07);
    update_crtc_cursor();
}

void Bios::write_string(Registers& regs) {
    // AL bit 0: leave the cursor after the string; bit 1: the string holds character and
    // attribute pairs. ES:BP the string, CX its length, DH/DL where it starts, BH the page.
    Memory& memory = machine_.memory();
    const uint8_t page = regs.bh();
    if (page >= 8) return;
    const uint16_t cursor_slot = uint16_t(bda::CURSOR_POSITIONS + 2 * page);
    const uint16_t saved = memory.peek16(bda::SEGMENT, cursor_slot);
    set_cursor_position(page, regs.dh(), regs.dl());
    const bool pairs = regs.al() & 0x02;
    uint16_t offset = regs.bp;
    for (uint16_t i = 0; i < regs.cx; ++i) {
        const uint8_t ch = memory.peek8(regs.es, offset++);
        uint8_t attr = regs.bl();
        if (pairs) attr = memory.peek8(regs.es, offset++);
        const bool control = ch == 0x07 || ch == 0x08 || ch == 0x0A || ch == 0x0D;
        teletype(ch, page, attr, !control);
    }
    if (!(regs.al() & 0x01)) set_cursor_position(page, uint8_t(saved >> 8), uint8_t(saved));
}

// AH 08h: the character and attribute at page BH's cursor.
void Bios::read_cell(Registers& regs) {
    Memory& memory = machine_.memory();
    if (in_text_mode() && regs.bh() < 8) {
        const uint16_t position = memory.peek16(bda::SEGMENT, uint16_t(bda::CURSOR_POSITIONS + 2 * regs.bh()));
        const int index = (position >> 8) * screen_cols() + (position & 0xFF);
        regs.ax = memory.read16(page_base(regs.bh()) + uint32_t(index) * 2);
    }
}

// AH 0Bh, on the adapters with a colour select register: BH 0 the background and border
// colour (bits 0-4), BH 1 the palette (bit 5).
void Bios::set_colour_palette(Registers& regs) {
    Memory& memory = machine_.memory();
    DisplayAdapter& display = machine_.display();
    if (display.kind() != DisplayKind::cga && display.kind() != DisplayKind::mcga) return;
    uint8_t palette = memory.peek8(bda::SEGMENT, bda::PALETTE);
    if (regs.bh() == 0) palette = uint8_t((palette & 0xE0) | (regs.bl() & 0x1F));
    else if (regs.bh() == 1) palette = uint8_t((palette & 0xDF) | ((regs.bl() & 1) << 5));
    memory.poke8(bda::SEGMENT, bda::PALETTE, palette);
    display.set_colour_select(palette);
}

// AH 0Fh: the mode in AL (with the EGA's keep-memory bit), the columns in AH, the page in BH.
void Bios::report_video_state(Registers& regs) {
    Memory& memory = machine_.memory();
    uint8_t mode = memory.peek8(bda::SEGMENT, bda::VIDEO_MODE);
    if (machine_.display().is_ega_or_vga())
        mode = uint8_t(mode | (memory.peek8(bda::SEGMENT, bda::EGA_INFO) & 0x80));
    regs.set_al(mode);
    regs.set_ah(uint8_t(screen_cols()));
    regs.set_bh(memory.peek8(bda::SEGMENT, bda::ACTIVE_PAGE));
}

// AH 12h, the EGA and VGA BIOSes' alternate select: BL 10h the configuration, BL 30h (VGA)
// the scan lines of the text modes. Without an EGA BIOS, BL comes back unchanged.
void Bios::alternate_select(Registers& regs) {
    Memory& memory = machine_.memory();
    DisplayAdapter& display = machine_.display();
    if (!display.is_ega_or_vga()) return;
    if (regs.bl() == 0x10) {
        const uint8_t switches = memory.peek8(bda::SEGMENT, bda::EGA_SWITCHES);
        regs.set_bh(display.crtc_base() == MONO_CRTC ? 1 : 0);
        regs.set_bl(0x03);  // 256 KiB
        regs.set_ch(uint8_t(switches >> 4));
        regs.set_cl(uint8_t(switches & 0x0F));
    } else if (regs.bl() == 0x30 && display.kind() == DisplayKind::vga && regs.al() <= 2) {
        // Scan lines of the text modes from the next mode set on: 200, 350 or 400.
        static constexpr uint16_t LINES[] = {200, 350, 400};
        scan_lines_ = LINES[regs.al()];
        uint8_t flags = uint8_t(memory.peek8(bda::SEGMENT, bda::VGA_FLAGS) & 0x6F);
        if (scan_lines_ == 400) flags |= 0x10;
        if (scan_lines_ == 200) flags |= 0x80;
        memory.poke8(bda::SEGMENT, bda::VGA_FLAGS, flags);
        regs.set_al(0x12);
    }
}

// AH 1Ah, the display combination service: the VGA and MCGA BIOSes have it.
void Bios::display_combination(Registers& regs) {
    const DisplayKind kind = machine_.display().kind();
    if (regs.al() > 1) return;
    if (kind == DisplayKind::vga || kind == DisplayKind::mcga) {
        if (regs.al() == 0) {
            regs.set_bl(kind == DisplayKind::vga ? 0x08 : 0x0C);
            regs.set_bh(0x00);
        }
        regs.set_al(0x1A);
    }
}

void Bios::int10(Registers& regs) {
    Memory& memory = machine_.memory();
    const DisplayAdapter& display = machine_.display();
    switch (regs.ah()) {
        case 0x00: set_mode(regs.al()); break;
        case 0x01: set_cursor_shape(regs.ch(), regs.cl()); break;
        case 0x02: set_cursor_position(regs.bh(), regs.dh(), regs.dl()); break;
        case 0x03:
            if (regs.bh() < 8)
                regs.dx = memory.peek16(bda::SEGMENT, uint16_t(bda::CURSOR_POSITIONS + 2 * regs.bh()));
            regs.cx = memory.peek16(bda::SEGMENT, bda::CURSOR_SHAPE);
            break;
        case 0x04:
            regs.set_ah(0);  // light pen not triggered
            break;
        case 0x05: select_page(regs.al()); break;
        case 0x06:
        case 0x07:
            scroll(memory.peek8(bda::SEGMENT, bda::ACTIVE_PAGE), regs.ah() == 0x06, regs.al(), regs.bh(),
                   regs.ch(), regs.cl(), regs.dh(), regs.dl());
            break;
        case 0x08: read_cell(regs); break;
        case 0x09:
        case 0x0A: write_cells(regs.bh(), regs.al(), regs.bl(), regs.cx, regs.ah() == 0x09); break;
        case 0x0B: set_colour_palette(regs); break;
        case 0x0E: teletype(regs.al(), regs.bh(), 0, false); break;
        case 0x0F: report_video_state(regs); break;
        case 0x11:
            if (!display.is_ega_or_vga()) break;
            if (regs.al() == 0x11) load_font(14);
            else if (regs.al() == 0x12) load_font(8);
            else if (regs.al() == 0x14 && display.kind() == DisplayKind::vga) load_font(16);
            break;
        case 0x12: alternate_select(regs); break;
        case 0x13: write_string(regs); break;
        case 0x1A: display_combination(regs); break;
        default: break;
    }
}

}  // namespace pc
