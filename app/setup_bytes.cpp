#include "app/setup_bytes.h"

#include <cstdint>

#include "app/cmos_bytes.h"
#include "app/cmos_map.h"

namespace {

void store_word(int address, int value)
{
    cmos_image.bytes[address] = uint8_t(value);
    cmos_image.bytes[address + 1] = uint8_t(value >> 8);
}

void set_bits(int address, int mask, int bits)
{
    cmos_image.bytes[address] = uint8_t((cmos_image.bytes[address] & ~mask) | (bits & mask));
}

}  // namespace

void store_diskette_type(int letter, int type)
{
    if (letter == 'A')
        set_bits(CMOS_DISKETTE_TYPES, 0xF0, type << 4);
    else
        set_bits(CMOS_DISKETTE_TYPES, 0x0F, type);
    // The BIOS counts the drives from the equipment byte alone: a B: without an A: is still
    // one drive, and a type the form does not offer (2.88M) is still a drive.
    int types = cmos_image.bytes[CMOS_DISKETTE_TYPES];
    int drives = ((types & 0xF0) != 0) + ((types & 0x0F) != 0);
    set_bits(CMOS_EQUIPMENT, CMOS_EQUIPMENT_DISKETTES, drives != 0 ? CMOS_EQUIPMENT_DISKETTES : 0);
    set_bits(CMOS_EQUIPMENT, CMOS_EQUIPMENT_DRIVE_COUNT, drives > 1 ? (drives - 1) << 6 : 0);
}

void store_fixed_disk_type(int letter, int type)
{
    // The extended type byte gets every type, also one that fits the nibble.
    int nibble = type < CMOS_EXTENDED_TYPE_NIBBLE ? type : CMOS_EXTENDED_TYPE_NIBBLE;
    if (letter == 'C') {
        set_bits(CMOS_FIXED_DISK_TYPES, 0xF0, nibble << 4);
        cmos_image.bytes[CMOS_EXTENDED_TYPE_C] = uint8_t(type);
    } else {
        set_bits(CMOS_FIXED_DISK_TYPES, 0x0F, nibble);
        cmos_image.bytes[CMOS_EXTENDED_TYPE_D] = uint8_t(type);
    }
}

void store_base_memory(int kilobytes)
{
    set_bits(CMOS_INFO_FLAGS, CMOS_INFO_640K_BASE, kilobytes == 640 ? CMOS_INFO_640K_BASE : 0);
    store_word(CMOS_BASE_MEMORY, kilobytes);
}

void store_extended_memory(int kilobytes)
{
    store_word(CMOS_EXTENDED_MEMORY, kilobytes);
    store_word(CMOS_USABLE_EXTENDED_MEMORY, kilobytes);
}

void store_video_code(int code) { set_bits(CMOS_EQUIPMENT, CMOS_EQUIPMENT_VIDEO, code << 4); }

void store_coprocessor(int installed)
{
    set_bits(CMOS_EQUIPMENT, CMOS_EQUIPMENT_COPROCESSOR,
             installed != 0 ? CMOS_EQUIPMENT_COPROCESSOR : 0);
}

// The choice texts differ in one character each: position 2 for the diskettes, 4 for video.
int diskette_choice_type(const char* choice)
{
    switch (choice[2]) {
    case '6':
        return 1;  // " 360K"
    case '2':
        return 2;  // "1.2M "
    case '0':
        return 3;  // "720K "
    case '4':
        return 4;  // "1.44M"
    default:
        return 0;  // "None "
    }
}

int video_choice_code(const char* choice)
{
    switch (choice[4]) {
    case '4':
        return 1;  // "CGA 40 Column"
    case '8':
        return 2;  // "CGA 80 Column"
    case 'u':
        return 3;  // "Hercules/MDA "
    default:
        return 0;  // "EGA/VGA/PGA  "
    }
}
