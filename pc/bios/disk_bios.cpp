// INT 13h: the disk services. This PC has no disk images behind the BIOS (DOS reaches its
// drives through host directories), so the services answer what the drives are, not what
// is on them: the fixed disks are those of the CMOS types POST found.
#include <algorithm>

#include "pc/bios/bios.h"
#include "store/cmos_registers.h"
#include "pc/memory.h"
#include "pc/devices/rtc.h"

namespace pc {

namespace {

constexpr uint8_t STATUS_OK = 0x00;
constexpr uint8_t STATUS_BAD_COMMAND = 0x01;
constexpr uint8_t STATUS_DRIVE_PARAMETERS = 0x07;  // drive parameter activity failed
constexpr uint8_t STATUS_TIMEOUT = 0x80;           // diskette: no medium answers

struct DisketteGeometry {
    uint8_t cylinders, sectors;
};

// CMOS diskette types 1-5: 360K, 1.2M, 720K, 1.44M, 2.88M.
constexpr DisketteGeometry DISKETTES[5] = {{40, 9}, {80, 15}, {80, 9}, {80, 18}, {80, 36}};

}  // namespace

void Bios::fixed_disk_service(Registers& regs) {
    Memory& memory = machine_.memory();
    const int count = memory.peek8(bda::SEGMENT, bda::FIXED_DISKS);
    const int index = regs.dl() - 0x80;
    const std::optional<DiskType>& disk = fixed_disk(index);
    const bool present = index < count && disk.has_value();
    uint8_t status = STATUS_OK;
    switch (regs.ah()) {
        case 0x00:  // reset
        case 0x0C:  // seek
        case 0x0D:  // alternate reset
        case 0x10:  // test drive ready
        case 0x11:  // recalibrate
            status = present ? STATUS_OK : STATUS_BAD_COMMAND;
            break;
        case 0x01:
            regs.set_al(memory.peek8(bda::SEGMENT, bda::DISK_STATUS));
            regs.set_ah(0);
            regs.set_carry(regs.al() != 0);
            return;  // the status of the last operation stays as it was
        case 0x08: {
            if (!present) {
                status = STATUS_DRIVE_PARAMETERS;
                regs.cx = 0;
                regs.set_dh(0);
                regs.set_dl(uint8_t(count));
                break;
            }
            // The AT's BIOS keeps the table's last cylinder for its diagnostics and counts from
            // 0: the highest cylinder is two below the count (SeaBIOS's answer; Bochs's own BIOS
            // gives one below). A disk of more than 1024 cylinders is answered translated.
            const DiskType addressed = translated_geometry(*disk);
            const int max_cylinder = std::clamp(addressed.cylinders - 2, 0, 1023);
            regs.set_ch(uint8_t(max_cylinder));
            regs.set_cl(uint8_t((addressed.sectors & 0x3F) | ((max_cylinder >> 2) & 0xC0)));
            regs.set_dh(uint8_t(addressed.heads - 1));
            regs.set_dl(uint8_t(count));
            break;
        }
        case 0x15:  // drive type: 03h fixed disk, CX:DX sectors
            if (present) {
                const uint32_t sectors = uint32_t(disk->cylinders) * disk->heads * disk->sectors;
                regs.cx = uint16_t(sectors >> 16);
                regs.dx = uint16_t(sectors);
                regs.set_ah(0x03);
            } else {
                regs.set_ah(0x00);
            }
            regs.set_carry(false);
            memory.poke8(bda::SEGMENT, bda::DISK_STATUS, STATUS_OK);
            return;
        default:
            status = STATUS_BAD_COMMAND;  // reads, writes, formats: not on this PC
            break;
    }
    regs.set_ah(status);
    regs.set_carry(status != STATUS_OK);
    memory.poke8(bda::SEGMENT, bda::DISK_STATUS, status);
}

void Bios::diskette_service(Registers& regs) {
    Memory& memory = machine_.memory();
    const uint16_t equipment = memory.peek16(bda::SEGMENT, bda::EQUIPMENT);
    const int count = (equipment & 1) ? ((equipment >> 6) & 3) + 1 : 0;
    const int drive = regs.dl();
    const uint8_t types = machine_.rtc().read(store::cmos::DISKETTE_TYPES);
    const int type = drive == 0 ? types >> 4 : drive == 1 ? types & 0x0F : 0;
    const bool known = type >= 1 && type <= 5;
    uint8_t status = STATUS_OK;
    switch (regs.ah()) {
        case 0x00:  // reset
            break;
        case 0x01:
            regs.set_al(memory.peek8(bda::SEGMENT, bda::DISKETTE_STATUS));
            regs.set_ah(0);
            regs.set_carry(regs.al() != 0);
            return;
        case 0x08:
            if (drive > 1) {
                status = STATUS_BAD_COMMAND;
                regs.set_dl(uint8_t(count));
                break;
            }
            regs.ax = 0;
            if (!known) {  // no drive: everything zero but the count
                regs.bx = regs.cx = regs.di = regs.es = 0;
                regs.dx = uint16_t(count);
            } else {
                const DisketteGeometry& g = DISKETTES[type - 1];
                regs.set_bl(uint8_t(type));
                regs.set_bh(0);
                regs.set_ch(uint8_t(g.cylinders - 1));
                regs.set_cl(g.sectors);
                regs.set_dh(1);
                regs.set_dl(uint8_t(count));
                regs.es = rom::SEGMENT;
                regs.di = uint16_t(rom::DISKETTE_TABLES + (type - 1) * rom::DISKETTE_TABLE_SIZE);
            }
            regs.set_carry(false);
            memory.poke8(bda::SEGMENT, bda::DISKETTE_STATUS, STATUS_OK);
            return;
        case 0x15:  // 00h no drive, 01h no change line (360K), 02h change line
            regs.set_ah(!known ? 0x00 : type == 1 ? 0x01 : 0x02);
            regs.set_carry(false);
            return;
        default:
            status = STATUS_TIMEOUT;  // nothing answers in the drive
            break;
    }
    regs.set_ah(status);
    regs.set_carry(status != STATUS_OK);
    memory.poke8(bda::SEGMENT, bda::DISKETTE_STATUS, status);
}

void Bios::int13(Registers& regs) {
    if (regs.dl() & 0x80) fixed_disk_service(regs);
    else diskette_service(regs);
}

}  // namespace pc
