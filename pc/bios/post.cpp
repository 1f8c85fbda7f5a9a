// The power-on self test: vectors, ROM tables, the BIOS data area, the CMOS test and the
// power-on video mode.
#include <array>
#include <cstring>

#include "pc/bios/bios.h"
#include "pc/bios/disk_table.h"
#include "store/cmos_registers.h"
#include "pc/devices/display_adapter.h"
#include "pc/devices/fpu.h"
#include "pc/memory.h"
#include "pc/devices/rtc.h"
#include "pc/time_source.h"
#include "pc/devices/timer.h"

namespace pc {

namespace {

constexpr uint8_t IRET = 0xCF;
constexpr uint16_t PRINTER_PORT = 0x378;
constexpr uint16_t CONFIG_TABLE = 0xE6F5;      // INT 15h C0h
constexpr uint16_t VIDEO_PARAMETERS = 0xF0A4;  // INT 1Dh

// Diskette parameter tables by CMOS type: step rate/head unload, head load/DMA, motor-off
// delay, bytes per sector (2 = 512), sectors per track, gap, data length, format gap, fill
// byte, head settle (ms), motor start (1/8 s).
// clang-format off
constexpr std::array<std::array<uint8_t, rom::DISKETTE_TABLE_SIZE>, 5> DISKETTE_PARAMETERS = {{
    {0xDF, 0x02, 0x25, 0x02, 0x09, 0x2A, 0xFF, 0x50, 0xF6, 0x0F, 0x08},  // 360K
    {0xDF, 0x02, 0x25, 0x02, 0x0F, 0x1B, 0xFF, 0x54, 0xF6, 0x0F, 0x08},  // 1.2M
    {0xDF, 0x02, 0x25, 0x02, 0x09, 0x2A, 0xFF, 0x50, 0xF6, 0x0F, 0x08},  // 720K
    {0xAF, 0x02, 0x25, 0x02, 0x12, 0x1B, 0xFF, 0x6C, 0xF6, 0x0F, 0x08},  // 1.44M
    {0xAF, 0x02, 0x25, 0x02, 0x24, 0x1B, 0xFF, 0x50, 0xF6, 0x0F, 0x08},  // 2.88M
}};
// clang-format on

// INT 1Dh: the 6845 parameters of 40 x 25, 80 x 25, the CGA graphics and the monochrome
// mode, then the buffer lengths, the columns and the mode control values of modes 0-7.
constexpr uint8_t VIDEO_PARAMETER_TABLE[] = {
    0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00,
    0x00, 0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07, 0x06, 0x07, 0x00, 0x00,
    0x00, 0x00, 0x38, 0x28, 0x2D, 0x0A, 0x7F, 0x06, 0x64, 0x70, 0x02, 0x01, 0x06, 0x07, 0x00,
    0x00, 0x00, 0x00, 0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x10, 0x00, 0x40, 0x00, 0x40, 0x28, 0x28, 0x50,
    0x50, 0x28, 0x28, 0x50, 0x50, 0x2C, 0x28, 0x2D, 0x29, 0x2A, 0x2E, 0x1E, 0x29,
};

// INT 15h C0h: length, model FCh (AT), submodel, revision, features (second interrupt
// controller, real-time clock).
constexpr uint8_t CONFIGURATION[] = {0x08, 0x00, 0xFC, 0x01, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00};

constexpr char ROM_DATE[] = "06/10/91";

bool valid_clock_value(uint8_t value, int low, int high, bool binary) {
    int v = value;
    if (!binary) {
        if ((value & 0x0F) > 9 || (value >> 4) > 9) return false;
        v = (value >> 4) * 10 + (value & 0x0F);
    }
    return v >= low && v <= high;
}

}  // namespace

void Bios::post() {
    scan_lines_ = 400;
    install_vectors();
    write_rom();
    find_fixed_disks();
    fill_data_area();
    point_disk_vectors();
    check_cmos();
    set_power_on_video_mode();
}

void Bios::install_vectors() {
    for (int n = 0; n < 256; ++n) machine_.set_vector(uint8_t(n), rom::IRET_STUB);
    auto serve = [&](uint8_t number, FarAddress at, void (Bios::*service)(Registers&)) {
        machine_.install_native(at, [this, service](Registers& regs) { (this->*service)(regs); });
        machine_.set_vector(number, at);
    };
    serve(0x08, rom::INT08_ENTRY, &Bios::int08);
    serve(0x10, rom::INT10_ENTRY, &Bios::int10);
    serve(0x11, rom::INT11_ENTRY, &Bios::int11);
    serve(0x12, rom::INT12_ENTRY, &Bios::int12);
    serve(0x13, rom::INT13_ENTRY, &Bios::int13);
    serve(0x15, rom::INT15_ENTRY, &Bios::int15);
    serve(0x16, rom::INT16_ENTRY, &Bios::int16);
    serve(0x17, rom::INT17_ENTRY, &Bios::int17);
    serve(0x19, rom::INT19_ENTRY, &Bios::int19);
    serve(0x1A, rom::INT1A_ENTRY, &Bios::int1a);
    // Vectors that point at data, not code.
    machine_.set_vector(0x1D, FarAddress{rom::SEGMENT, VIDEO_PARAMETERS});
    // INT 1Eh: the parameters of drive A:'s type (1.2M when it has none).
    const int type_a = machine_.rtc().read(store::cmos::DISKETTE_TYPES) >> 4;
    machine_.set_vector(
        0x1E, (type_a >= 1 && type_a <= 5)
                  ? FarAddress{rom::SEGMENT,
                               uint16_t(rom::DISKETTE_TABLES + (type_a - 1) * rom::DISKETTE_TABLE_SIZE)}
                  : rom::DISKETTE_TABLE);
    machine_.set_vector(0x1F, FarAddress{});  // no graphics characters beyond 7Fh
}

void Bios::write_rom() {
    Memory& memory = machine_.memory();
    auto put = [&](uint16_t offset, const uint8_t* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) memory.poke8(rom::SEGMENT, uint16_t(offset + i), bytes[i]);
    };
    for (FarAddress entry : {rom::INT08_ENTRY, rom::INT10_ENTRY, rom::INT11_ENTRY, rom::INT12_ENTRY,
                             rom::INT13_ENTRY, rom::INT15_ENTRY, rom::INT16_ENTRY, rom::INT17_ENTRY,
                             rom::INT19_ENTRY, rom::INT1A_ENTRY, rom::IRET_STUB})
        memory.poke8(entry.segment, entry.offset, IRET);
    write_disk_table(memory);
    for (size_t t = 0; t < DISKETTE_PARAMETERS.size(); ++t)
        put(uint16_t(rom::DISKETTE_TABLES + t * rom::DISKETTE_TABLE_SIZE), DISKETTE_PARAMETERS[t].data(),
            rom::DISKETTE_TABLE_SIZE);
    // EFC7h holds the AT's own table, the 1.2M drive's, whatever the CMOS says: ROM does not
    // change with the configuration. INT 1Eh points at the table of drive A:'s type instead.
    put(rom::DISKETTE_TABLE.offset, DISKETTE_PARAMETERS[1].data(), rom::DISKETTE_TABLE_SIZE);
    put(VIDEO_PARAMETERS, VIDEO_PARAMETER_TABLE, sizeof VIDEO_PARAMETER_TABLE);
    put(CONFIG_TABLE, CONFIGURATION, sizeof CONFIGURATION);
    // The reset entry: JMP F000:E05B, the start of POST.
    static constexpr uint8_t RESET_JUMP[] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0};
    put(RESET_ENTRY.offset, RESET_JUMP, sizeof RESET_JUMP);
    put(rom::DATE, reinterpret_cast<const uint8_t*>(ROM_DATE), std::strlen(ROM_DATE));
    memory.poke8(rom::SEGMENT, rom::MODEL, 0xFC);
}

uint16_t Bios::equipment_word() const {
    const uint8_t equipment = machine_.rtc().read(store::cmos::EQUIPMENT);
    uint16_t word = equipment & (store::cmos::EQUIPMENT_DISKETTES | store::cmos::EQUIPMENT_DRIVE_COUNT);
    if (machine_.fpu().kind() != FpuKind::none) word |= 0x0002;
    word |= machine_.display().is_monochrome_card() ? 0x0030 : 0x0020;                // 80 x 25 mono / colour
    if (machine_.config().printer.kind != PrinterConfig::Kind::none) word |= 0x4000;  // 1 parallel port
    return word;
}

void Bios::fill_data_area() {
    Memory& memory = machine_.memory();
    std::memset(memory.pointer(bda::SEGMENT, 0), 0, 0x100);
    const bool printer = machine_.config().printer.kind != PrinterConfig::Kind::none;
    memory.poke16(bda::SEGMENT, bda::PRINTER_BASE, printer ? PRINTER_PORT : 0);
    for (int i = 0; i < 3; ++i) memory.poke8(bda::SEGMENT, uint16_t(bda::PRINTER_TIMEOUT + i), 0x14);
    memory.poke16(bda::SEGMENT, bda::EQUIPMENT, equipment_word());
    memory.poke16(bda::SEGMENT, bda::MEMORY_SIZE, 640);
    memory.poke16(bda::SEGMENT, bda::KEYBOARD_HEAD, bda::KEYBOARD_BUFFER);
    memory.poke16(bda::SEGMENT, bda::KEYBOARD_TAIL, bda::KEYBOARD_BUFFER);
    memory.poke16(bda::SEGMENT, bda::KEYBOARD_START, bda::KEYBOARD_BUFFER);
    memory.poke16(bda::SEGMENT, bda::KEYBOARD_END, bda::KEYBOARD_BUFFER + 0x20);
    const uint32_t ticks = tick_count_of_day(machine_.time().now_ns());
    memory.poke16(bda::SEGMENT, bda::TICKS, uint16_t(ticks));
    memory.poke16(bda::SEGMENT, bda::TICKS + 2, uint16_t(ticks >> 16));
    const int disks = fixed_disks_[0] ? (fixed_disks_[1] ? 2 : 1) : 0;
    memory.poke8(bda::SEGMENT, bda::FIXED_DISKS, uint8_t(disks));

    const DisplayAdapter& display = machine_.display();
    if (display.is_ega_or_vga()) {
        memory.poke8(bda::SEGMENT, bda::EGA_INFO, 0x60);      // 256 KiB, active, colour display
        memory.poke8(bda::SEGMENT, bda::EGA_SWITCHES, 0x09);  // enhanced colour display
        if (display.kind() == DisplayKind::vga)
            memory.poke8(bda::SEGMENT, bda::VGA_FLAGS, 0x51);  // 400 lines
    }
}

namespace {

// The CMOS type of fixed disk 0 (C:) or 1 (D:): a nibble of 12h, or the extended type byte
// (19h, 1Ah) when the nibble is 15.
int cmos_fixed_disk_type(Rtc& rtc, int drive) {
    const uint8_t types = rtc.read(store::cmos::FIXED_DISK_TYPES);
    const int nibble = drive == 0 ? types >> 4 : types & 0x0F;
    return nibble == store::cmos::EXTENDED_TYPE_NIBBLE
               ? rtc.read(drive == 0 ? store::cmos::EXTENDED_TYPE_C : store::cmos::EXTENDED_TYPE_D)
               : nibble;
}

// The geometry of a type-47 drive as CMOS keeps it, nine bytes from 1Bh (C:) or 24h (D:).
DiskType cmos_user_disk_type(Rtc& rtc, int drive) {
    const uint8_t base = drive == 0 ? store::cmos::USER_DISK_C : store::cmos::USER_DISK_D;
    auto word = [&](int at) {
        return uint16_t(rtc.read(uint8_t(base + at)) | rtc.read(uint8_t(base + at + 1)) << 8);
    };
    DiskType t;
    t.cylinders = word(store::cmos::USER_DISK_CYLINDERS);
    t.heads = rtc.read(uint8_t(base + store::cmos::USER_DISK_HEADS));
    t.precompensation = word(store::cmos::USER_DISK_PRECOMPENSATION);
    t.control = rtc.read(uint8_t(base + store::cmos::USER_DISK_CONTROL));
    t.landing_zone = word(store::cmos::USER_DISK_LANDING_ZONE);
    t.sectors = rtc.read(uint8_t(base + store::cmos::USER_DISK_SECTORS));
    return t;
}

DiskType cmos_disk_type(Rtc& rtc, int drive) {
    const int type = cmos_fixed_disk_type(rtc, drive);
    return type == USER_DISK_TYPE ? cmos_user_disk_type(rtc, drive) : disk_type(type);
}

// Where INT 41h (drive 0) or 46h (drive 1) points for a drive of the user-defined type.
FarAddress user_disk_entry(int drive) {
    return FarAddress{USER_DISK_ENTRIES.segment,
                      uint16_t(USER_DISK_ENTRIES.offset + drive * DISK_ENTRY_SIZE)};
}

}  // namespace

void Bios::find_fixed_disks() {
    fixed_disks_ = {};
    for (int drive = 0; drive < 2; ++drive) {
        const DiskType type = cmos_disk_type(machine_.rtc(), drive);
        // The disks are numbered without gaps; a CMOS geometry may hold anything.
        if (type.cylinders == 0 || type.heads == 0 || type.sectors == 0) break;
        fixed_disks_[size_t(drive)] = type;
    }
}

const std::optional<DiskType>& Bios::fixed_disk(int index) const {
    static const std::optional<DiskType> none;
    return index >= 0 && index < 2 ? fixed_disks_[size_t(index)] : none;
}

void Bios::point_disk_vectors() {
    // Both vectors start at the table (type 1), as the AT's POST sets them before it looks at
    // the drives; an installed drive then gets the entry of its type.
    // A drive of the user-defined type gets an entry of its own, built from its CMOS bytes as
    // they are at this POST.
    Memory& memory = machine_.memory();
    auto point = [&](uint8_t vector, int drive) {
        const int type = cmos_fixed_disk_type(machine_.rtc(), drive);
        if (type != USER_DISK_TYPE) {
            machine_.set_vector(vector,
                                FarAddress{DISK_TABLE_SEGMENT, disk_entry_offset(type == 0 ? 1 : type)});
            return;
        }
        const FarAddress at = user_disk_entry(drive);
        const auto entry = disk_entry(cmos_user_disk_type(machine_.rtc(), drive));
        for (int i = 0; i < DISK_ENTRY_SIZE; ++i)
            memory.poke8(at.segment, uint16_t(at.offset + i), entry[size_t(i)]);
        machine_.set_vector(vector, at);
    };
    point(0x41, 0);
    point(0x46, 1);
}

uint8_t Bios::cmos_diagnosis() {
    Rtc& rtc = machine_.rtc();
    uint8_t status = rtc.read(store::cmos::DIAGNOSTIC_STATUS) & store::cmos::DIAG_NOT_POSTS;
    if (!(rtc.read(store::cmos::STATUS_D) & store::cmos::D_VALID)) status |= store::cmos::DIAG_POWER_LOST;

    auto byte_at = [&rtc](uint8_t address) { return rtc.read(address); };
    if (store::cmos::checksum(byte_at) != store::cmos::stored_checksum(byte_at)) status |= store::cmos::DIAG_CHECKSUM_BAD;

    // The primary display the CMOS names must be one whose controller this machine has.
    const DisplayAdapter& display = machine_.display();
    const uint8_t named =
        (rtc.read(store::cmos::EQUIPMENT) & store::cmos::EQUIPMENT_DISPLAY) >> store::cmos::EQUIPMENT_DISPLAY_SHIFT;
    bool display_ok = false;
    switch (named) {
        case 0: display_ok = display.is_ega_or_vga() || display.kind() == DisplayKind::mcga; break;
        case 1:
        case 2: display_ok = !display.is_monochrome_card(); break;
        case 3: display_ok = display.is_monochrome_card(); break;
    }
    if (!display_ok) status |= store::cmos::DIAG_EQUIPMENT_INVALID;

    if (((rtc.read(store::cmos::BASE_MEMORY + 1) << 8) | rtc.read(store::cmos::BASE_MEMORY)) != 640)
        status |= store::cmos::DIAG_MEMORY_MISMATCH;

    const uint8_t b = rtc.read(store::cmos::STATUS_B);
    const bool binary = b & store::cmos::B_BINARY;
    const uint8_t hours = rtc.read(store::cmos::HOURS);
    const bool hours_ok = (b & store::cmos::B_24_HOUR) ? valid_clock_value(hours, 0, 23, binary)
                                                : valid_clock_value(hours & store::cmos::HOURS_VALUE, 1, 12, binary);
    const bool time_ok = valid_clock_value(rtc.read(store::cmos::SECONDS), 0, 59, binary) &&
                         valid_clock_value(rtc.read(store::cmos::MINUTES), 0, 59, binary) && hours_ok &&
                         valid_clock_value(rtc.read(store::cmos::DAY), 1, 31, binary) &&
                         valid_clock_value(rtc.read(store::cmos::MONTH), 1, 12, binary) &&
                         valid_clock_value(rtc.read(store::cmos::YEAR), 0, 99, binary);
    if (!time_ok) status |= store::cmos::DIAG_TIME_INVALID;
    return status;
}

void Bios::check_cmos() {
    // Written only when it changes, so that a healthy start leaves the battery file alone.
    const uint8_t status = cmos_diagnosis();
    if (machine_.rtc().read(store::cmos::DIAGNOSTIC_STATUS) != status)
        machine_.rtc().write(store::cmos::DIAGNOSTIC_STATUS, status);
}

void Bios::set_power_on_video_mode() {
    DisplayAdapter& display = machine_.display();
    const int rows = machine_.config().rows;
    if (display.is_monochrome_card()) {
        set_mode(0x07);
        return;
    }
    if (display.kind() == DisplayKind::vga && rows == 43) {
        // 43 rows take the 8 x 8 font in 350 lines.
        scan_lines_ = 350;
        machine_.memory().poke8(bda::SEGMENT, bda::VGA_FLAGS, 0x41);
    }
    set_mode(0x03);
    if (display.is_ega_or_vga() && (rows == 43 || rows == 50)) load_font(8);
}

}  // namespace pc
