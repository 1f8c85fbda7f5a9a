#include "app/setup_bytes.h"

#include <cstdint>

#include "app/cmos_image.h"

namespace {

constexpr int DISKETTE_TYPES = 0x10;
constexpr int FIXED_DISK_TYPES = 0x12;
constexpr int EQUIPMENT = 0x14;
constexpr int BASE_MEMORY = 0x15;
constexpr int EXTENDED_MEMORY = 0x17;
constexpr int EXTENDED_TYPE_C = 0x19;
constexpr int EXTENDED_TYPE_D = 0x1A;
constexpr int USABLE_EXTENDED_MEMORY = 0x30;
constexpr int INFO_FLAGS = 0x33;

// Bit 0 says that there are diskette drives at all, bits 6-7 how many less one.
constexpr int EQUIPMENT_DISKETTES = 0x01;
constexpr int EQUIPMENT_COPROCESSOR = 0x02;
constexpr int EQUIPMENT_VIDEO = 0x30;
constexpr int EQUIPMENT_DRIVE_COUNT = 0xC0;
constexpr int INFO_640K_BASE = 0x80;

// A fixed-disk type from 15 on lives in the extended type byte alone.
constexpr int EXTENDED_TYPE_NIBBLE = 15;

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
        set_bits(DISKETTE_TYPES, 0xF0, type << 4);
    else
        set_bits(DISKETTE_TYPES, 0x0F, type);
    // The BIOS counts the drives from the equipment byte alone: a B: without an A: is still
    // one drive, and a type the form does not offer (2.88M) is still a drive.
    int types = cmos_image.bytes[DISKETTE_TYPES];
    int drives = ((types & 0xF0) != 0) + ((types & 0x0F) != 0);
    set_bits(EQUIPMENT, EQUIPMENT_DISKETTES, drives != 0 ? EQUIPMENT_DISKETTES : 0);
    set_bits(EQUIPMENT, EQUIPMENT_DRIVE_COUNT, drives > 1 ? (drives - 1) << 6 : 0);
}

void store_fixed_disk_type(int letter, int type)
{
    // The extended type byte gets every type, also one that fits the nibble.
    int nibble = type < EXTENDED_TYPE_NIBBLE ? type : EXTENDED_TYPE_NIBBLE;
    if (letter == 'C') {
        set_bits(FIXED_DISK_TYPES, 0xF0, nibble << 4);
        cmos_image.bytes[EXTENDED_TYPE_C] = uint8_t(type);
    } else {
        set_bits(FIXED_DISK_TYPES, 0x0F, nibble);
        cmos_image.bytes[EXTENDED_TYPE_D] = uint8_t(type);
    }
}

void store_base_memory(int kilobytes)
{
    set_bits(INFO_FLAGS, INFO_640K_BASE, kilobytes == 640 ? INFO_640K_BASE : 0);
    store_word(BASE_MEMORY, kilobytes);
}

void store_extended_memory(int kilobytes)
{
    store_word(EXTENDED_MEMORY, kilobytes);
    store_word(USABLE_EXTENDED_MEMORY, kilobytes);
}

void store_video_code(int code) { set_bits(EQUIPMENT, EQUIPMENT_VIDEO, code << 4); }

void store_coprocessor(int installed)
{
    set_bits(EQUIPMENT, EQUIPMENT_COPROCESSOR, installed != 0 ? EQUIPMENT_COPROCESSOR : 0);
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
