#pragma once
// The PC's BIOS: power-on self test and the ROM services.
//
// post() runs at power-on and at every reset, after DisplayAdapter::power_on: the interrupt
// vector table (every vector at an IRET in ROM unless the BIOS serves it), the BIOS data
// area, the ROM tables (fixed-disk types at F000:E401, diskette parameters), INT 41h/46h by
// the CMOS drive types (a drive of type 47 at an entry built in RAM from its CMOS geometry,
// 1Bh-23h for C:, 24h-2Ch for D:), the CMOS checksum and equipment test that writes the
// diagnostic byte 0Eh, and the power-on video mode.
//
// The services are native routines in segment F000h, at the entry points that AT-compatible
// ROMs keep:
//   INT 08h timer tick   INT 10h video   INT 11h equipment   INT 12h memory size
//   INT 13h disk         INT 15h system (88h, C0h)   INT 16h keyboard   INT 17h printer
//   INT 19h bootstrap    INT 1Ah time of day
// The character services of INT 10h work in the text modes; in a graphics mode they only
// keep the cursor, as this PC's display shows text alone.
#include <array>
#include <cstdint>
#include <optional>

#include "pc/bios/disk_table.h"
#include "pc/bios_data_area.h"
#include "pc/firmware_side.h"

namespace pc {

// Where things lie in the ROM, segment F000h.
namespace rom {
inline constexpr uint16_t SEGMENT = 0xF000;
inline constexpr FarAddress INT13_ENTRY{0xF000, 0xE3FE};
inline constexpr FarAddress INT19_ENTRY{0xF000, 0xE6F2};
inline constexpr FarAddress INT16_ENTRY{0xF000, 0xE82E};
inline constexpr FarAddress INT09_ENTRY{0xF000, 0xE987};
inline constexpr FarAddress DISKETTE_TABLE{0xF000, 0xEFC7};  // the AT's own (1.2M) diskette parameters
inline constexpr FarAddress INT17_ENTRY{0xF000, 0xEFD2};
inline constexpr FarAddress INT10_ENTRY{0xF000, 0xF065};
inline constexpr FarAddress INT12_ENTRY{0xF000, 0xF841};
inline constexpr FarAddress INT11_ENTRY{0xF000, 0xF84D};
inline constexpr FarAddress INT15_ENTRY{0xF000, 0xF859};
inline constexpr FarAddress INT1A_ENTRY{0xF000, 0xFE6E};
inline constexpr FarAddress INT08_ENTRY{0xF000, 0xFEA5};
inline constexpr FarAddress IRET_STUB{0xF000, 0xFF53};
// 11-byte diskette parameter tables, one per CMOS diskette type 1-5 (360K, 1.2M, 720K,
// 1.44M, 2.88M), the ones INT 13h 08h hands out in ES:DI.
inline constexpr uint16_t DISKETTE_TABLES = 0xEF00;
inline constexpr int DISKETTE_TABLE_SIZE = 11;
inline constexpr uint16_t DATE = 0xFFF5;   // "MM/DD/YY"
inline constexpr uint16_t MODEL = 0xFFFE;  // FCh: AT
}  // namespace rom

// The entries POST builds for drives of the user-defined type (47) from their CMOS geometry:
// drive C:'s, then drive D:'s, in the low-memory area at 0000:0300 that BIOSes of the time
// offered for them (the top 1K of base memory, their other choice, would be taken from DOS).
inline constexpr FarAddress USER_DISK_ENTRIES{0x0000, 0x0300};

class Bios {
public:
    explicit Bios(FirmwareSide& machine);
    ~Bios();
    Bios(const Bios&) = delete;
    Bios& operator=(const Bios&) = delete;

    // Power-on self test, at power-on and at reset.
    void post();

    // The services, as their vectors call them.
    void int08(Registers& regs);
    void int10(Registers& regs);
    void int11(Registers& regs);
    void int12(Registers& regs);
    void int13(Registers& regs);
    void int15(Registers& regs);
    void int16(Registers& regs);
    void int17(Registers& regs);
    void int19(Registers& regs);
    void int1a(Registers& regs);

    // The POST's verdict on the CMOS: the diagnostic byte 0Eh as it writes it.
    uint8_t cmos_diagnosis();
    // The equipment word POST puts at 40:10h.
    uint16_t equipment_word() const;
    // The fixed disk behind BIOS drive 80h + index as POST found it: the table geometry of the
    // drive's CMOS type, or for type 47 the geometry in CMOS. Nothing for a drive without a
    // type, with a type the table does not hold, with a type-47 geometry of no cylinders, heads
    // or sectors, or for a second drive behind no first (the BIOS counts its disks from 80h up).
    const std::optional<DiskType>& fixed_disk(int index) const;

    // Puts a key word at the tail of the BIOS keyboard buffer, as the keyboard interrupt and
    // INT 16h function 05h do, following the buffer's start and end words. False when the
    // buffer is full, or when there is none (before POST, or with its pointers trampled).
    bool store_key(uint16_t key);

private:
    // POST steps (post.cpp)
    void install_vectors();
    void write_rom();
    void fill_data_area();
    void find_fixed_disks();
    void point_disk_vectors();
    void check_cmos();
    void set_power_on_video_mode();

    // Video (video_bios.cpp)
    void set_mode(uint8_t mode);
    uint8_t text_char_height(uint8_t mode) const;
    void set_cursor_shape(uint8_t start, uint8_t end);
    void set_cursor_position(uint8_t page, uint8_t row, uint8_t col);
    void update_crtc_cursor();
    void select_page(uint8_t page);
    void scroll(uint8_t page, bool up, uint8_t lines, uint8_t attr, int top, int left, int bottom, int right);
    void teletype(uint8_t ch, uint8_t page, uint8_t attr, bool with_attr);
    void write_cells(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count, bool with_attr);
    void write_string(Registers& regs);
    void read_cell(Registers& regs);
    void set_colour_palette(Registers& regs);
    void report_video_state(Registers& regs);
    void alternate_select(Registers& regs);
    void display_combination(Registers& regs);
    void load_font(uint8_t height);
    void beep();
    int screen_rows() const;
    int screen_cols() const;
    int page_count() const;
    bool in_text_mode() const;
    uint16_t video_base() const;
    uint32_t page_base(uint8_t page) const;

    // Disks (disk_bios.cpp)
    void fixed_disk_service(Registers& regs);
    void diskette_service(Registers& regs);

    // Keyboard (keyboard_bios.cpp)
    bool key_waiting(uint16_t& key) const;
    uint16_t remove_key();

    FirmwareSide& machine_;
    std::array<std::optional<DiskType>, 2> fixed_disks_;
    uint16_t scan_lines_ = 400;  // VGA text modes: 200, 350 or 400 (INT 10h 12h/30h)
};

}  // namespace pc
