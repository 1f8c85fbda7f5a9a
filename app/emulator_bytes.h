// The bytes past the AT's own in which today's emulated PCs keep their settings: what Bochs's
// BIOS, QEMU and SeaBIOS write and read there (measured on QEMU 7.2 with SeaBIOS 1.16 and on
// Bochs 2.7). They are those machines' use, not the AT's: the program's own screens keep 34h-3Fh
// as "Reserved" and say nothing of 40h on; the shell tool names and decodes them from here.
#pragma once

#include <cstdint>

// Bochs: bit 5 boots A: before C:.
inline constexpr int EMU_BOOT_FLAGS_BOCHS = 0x2D;
inline constexpr int EMU_BOOT_A_FIRST = 0x20;
// Memory from 16M to 4G, a word in 64K units, low byte first.
inline constexpr int EMU_MEMORY_ABOVE_16M = 0x34;
// The century in BCD (where IBM's PS/2 kept it).
inline constexpr int EMU_CENTURY = 0x37;
// Bit 0: skip the boot-signature check of a diskette; bits 7-4: the third boot device.
inline constexpr int EMU_BOOT_THIRD = 0x38;
inline constexpr int EMU_SKIP_FLOPPY_CHECK = 0x01;
// The ATA translation, two bits per device: 39h devices 0-3, 3Ah (Bochs) devices 4-7.
inline constexpr int EMU_TRANSLATION = 0x39;
inline constexpr int EMU_TRANSLATION_HIGH = 0x3A;
// Bits 3-0 the first boot device, bits 7-4 the second.
inline constexpr int EMU_BOOT_FIRST_SECOND = 0x3D;
// Bochs: bit 0 fast boot.
inline constexpr int EMU_FAST_BOOT = 0x3F;
inline constexpr int EMU_FAST_BOOT_BIT = 0x01;
// Memory above 4G in 64K units, three bytes, low byte first.
inline constexpr int EMU_MEMORY_ABOVE_4G = 0x5B;
// The number of processors less one.
inline constexpr int EMU_CPUS_LESS_ONE = 0x5F;

// The image size from which these bytes are decoded: a 64-byte image is the AT's alone.
inline constexpr int EMU_IMAGE_SIZE = 128;

// Boot device codes of the three boot nibbles.
inline constexpr int EMU_BOOT_NONE = 0;
inline constexpr int EMU_BOOT_FLOPPY = 1;
inline constexpr int EMU_BOOT_DISK = 2;
inline constexpr int EMU_BOOT_CDROM = 3;
inline constexpr int EMU_BOOT_NETWORK = 4;
inline constexpr int EMU_BOOT_DEVICES = 3;

// The user-defined fixed-disk type 47 that both write for every hard disk: the geometry of C: at
// 1Bh, of D: at 24h, each cylinders (a word), heads, write precompensation (a word, FFFFh none),
// control byte (C0h, 08h added for more than 8 heads), landing zone (a word), sectors per track.
inline constexpr int EMU_USER_DISK_TYPE = 47;
inline constexpr int EMU_USER_DISK_C = 0x1B;
inline constexpr int EMU_USER_DISK_D = 0x24;
inline constexpr int EMU_USER_DISK_SIZE = 9;

// The emulators' memory caps, in K and in 64K units.
inline constexpr uint32_t EMU_BOCHS_EXTENDED_CAP = 0xFC00;
inline constexpr uint32_t EMU_QEMU_EXTENDED_CAP = 0xFFFF;
inline constexpr uint32_t EMU_BOCHS_ABOVE_16M_CAP = 0xBF00;
inline constexpr uint32_t EMU_QEMU_ABOVE_16M_CAP = 0xFFFF;

// One named byte or run of bytes, for the dump's legend and the diff's descriptions.
struct EmulatorByte {
    int first;
    int length;
    const char* users;
    const char* text;
};

// clang-format off
inline constexpr EmulatorByte EMULATOR_BYTES[] = {
    {EMU_BOOT_FLAGS_BOCHS, 1, "Bochs", "bit 5 boots A: before C:"},
    {EMU_MEMORY_ABOVE_16M, 2, "Bochs, QEMU/SeaBIOS", "memory above 16M in 64K"},
    {EMU_CENTURY, 1, "Bochs, QEMU/SeaBIOS", "century"},
    {EMU_BOOT_THIRD, 1, "Bochs, QEMU/SeaBIOS", "third boot device, skip diskette check"},
    {EMU_TRANSLATION, 1, "Bochs, QEMU/SeaBIOS", "ATA translation, devices 0-3"},
    {EMU_TRANSLATION_HIGH, 1, "Bochs", "ATA translation, devices 4-7"},
    {EMU_BOOT_FIRST_SECOND, 1, "Bochs, QEMU/SeaBIOS", "first and second boot device"},
    {EMU_FAST_BOOT, 1, "Bochs", "bit 0 fast boot"},
    {EMU_MEMORY_ABOVE_4G, 3, "Bochs, QEMU/SeaBIOS", "memory above 4G in 64K"},
    {EMU_CPUS_LESS_ONE, 1, "QEMU/SeaBIOS", "processors less one"},
};
// clang-format on

// The entry that names `address`, or a null pointer.
const EmulatorByte* emulator_byte(int address);

// What the emulators' BIOSes make of the memory bytes, in K.
struct EmulatorMemory {
    uint32_t base;        // 15h-16h
    uint32_t extended;    // up to 16M: 15M when there is memory above it, else 30h-31h
    uint32_t above_16m;   // 34h-35h
    uint32_t above_4g;    // 5Bh-5Dh
    uint32_t total;       // all of it, the first 1M included
    uint16_t above_16m_units;
    uint32_t above_4g_units;
};
void read_emulator_memory(const uint8_t* image, EmulatorMemory* memory);

// The rules by which each emulator fills the memory bytes for a machine of `kilobytes`.
enum EmulatorKind { EMU_BOCHS, EMU_QEMU };
// Into 15h-18h, 30h-31h, 34h-35h and 5Bh-5Dh (those only when `size` holds them). Returns 0,
// or 1 when the memory above 4G needs bytes that the image does not have (nothing written).
int store_emulator_memory(uint8_t* image, int size, uint32_t kilobytes, EmulatorKind kind);

// A type-47 drive 'C' (any other letter D:) of that geometry: the nibble of 12h, the extended
// type byte and the geometry bytes. The translation of 39h is the caller's.
void store_user_disk(uint8_t* image, int letter, int cylinders, int heads, int sectors);

// The boot devices in order (up to three, stopping at the first none); returns their number.
int read_boot_order(const uint8_t* image, int devices[EMU_BOOT_DEVICES]);
// Devices after `count` are none. Bochs's bit 5 of 2Dh follows: A: before C:.
void store_boot_order(uint8_t* image, const int* devices, int count);
// "floppy", "disk", "CD-ROM", "network"; a null pointer for a code that names none.
const char* boot_device_text(int code);

// "640K", "3056M", "1G": the size in the largest unit that holds it whole, G only when
// `gigabytes` (a total reads best in M: "4096M").
void format_size(char* text, int size, uint32_t kilobytes, int gigabytes);
