#include "app/emulator_bytes.h"

#include <cstdio>

#include "app/cmos_map.h"

namespace {

constexpr uint32_t MEGABYTE = 1024;  // in K
constexpr uint32_t FIRST_16M = 16 * MEGABYTE;
constexpr uint32_t BELOW_1M = MEGABYTE;
constexpr uint32_t UNIT = 64;  // the 64K units of the bytes above 16M and 4G
// Where both split the memory below 4G from the rest: PCI space starts at 3G.
constexpr uint32_t PCI_HOLE = 3 * 1024 * MEGABYTE;
// QEMU's PC keeps up to 3.5G below 4G; from there the hole starts at 3G.
constexpr uint32_t QEMU_LOW_MEMORY_LIMIT = 3584 * MEGABYTE;
constexpr uint32_t BASE_640K = 640;

uint32_t word_at(const uint8_t* image, int address)
{
    return uint32_t(image[address] | image[address + 1] << 8);
}

void put_word(uint8_t* image, int address, uint32_t value)
{
    image[address] = uint8_t(value);
    image[address + 1] = uint8_t(value >> 8);
}

uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

}  // namespace

const EmulatorByte* emulator_byte(int address)
{
    for (const EmulatorByte& entry : EMULATOR_BYTES)
        if (address >= entry.first && address < entry.first + entry.length)
            return &entry;
    return nullptr;
}

void read_emulator_memory(const uint8_t* image, EmulatorMemory* memory)
{
    memory->base = word_at(image, CMOS_BASE_MEMORY);
    memory->above_16m_units = uint16_t(word_at(image, EMU_MEMORY_ABOVE_16M));
    memory->above_4g_units = uint32_t(image[EMU_MEMORY_ABOVE_4G]) |
                             uint32_t(image[EMU_MEMORY_ABOVE_4G + 1]) << 8 |
                             uint32_t(image[EMU_MEMORY_ABOVE_4G + 2]) << 16;
    memory->above_16m = memory->above_16m_units * UNIT;
    memory->above_4g = memory->above_4g_units * UNIT;
    // Both BIOSes size the memory by 34h-35h when it is set, else by 30h-31h.
    memory->extended = memory->above_16m_units != 0 ? FIRST_16M - BELOW_1M
                                                     : word_at(image, CMOS_USABLE_EXTENDED_MEMORY);
    memory->total = BELOW_1M + memory->extended + memory->above_16m + memory->above_4g;
}

int store_emulator_memory(uint8_t* image, int size, uint32_t kilobytes, EmulatorKind kind)
{
    const bool bochs = kind == EMU_BOCHS;
    uint32_t below_4g = kilobytes;
    if (bochs ? kilobytes > PCI_HOLE : kilobytes >= QEMU_LOW_MEMORY_LIMIT)
        below_4g = PCI_HOLE;
    const uint32_t above_4g = (kilobytes - below_4g) / UNIT;
    if (above_4g != 0 && size < EMU_MEMORY_ABOVE_4G + 3)
        return 1;
    const uint32_t extended = kilobytes > BELOW_1M ? kilobytes - BELOW_1M : 0;
    const uint32_t above_16m = below_4g > FIRST_16M ? (below_4g - FIRST_16M) / UNIT : 0;
    put_word(image, CMOS_BASE_MEMORY, smaller(kilobytes, BASE_640K));
    const uint32_t capped =
        smaller(extended, bochs ? EMU_BOCHS_EXTENDED_CAP : EMU_QEMU_EXTENDED_CAP);
    put_word(image, CMOS_EXTENDED_MEMORY, capped);
    put_word(image, CMOS_USABLE_EXTENDED_MEMORY, capped);
    put_word(image, EMU_MEMORY_ABOVE_16M,
             smaller(above_16m, bochs ? EMU_BOCHS_ABOVE_16M_CAP : EMU_QEMU_ABOVE_16M_CAP));
    if (size >= EMU_MEMORY_ABOVE_4G + 3) {
        image[EMU_MEMORY_ABOVE_4G] = uint8_t(above_4g);
        image[EMU_MEMORY_ABOVE_4G + 1] = uint8_t(above_4g >> 8);
        image[EMU_MEMORY_ABOVE_4G + 2] = uint8_t(above_4g >> 16);
    }
    return 0;
}

void store_user_disk(uint8_t* image, int letter, int cylinders, int heads, int sectors)
{
    const bool c = letter == 'C';
    const int nibble = CMOS_EXTENDED_TYPE_NIBBLE;
    image[CMOS_FIXED_DISK_TYPES] = uint8_t(c ? (image[CMOS_FIXED_DISK_TYPES] & 0x0F) | nibble << 4
                                             : (image[CMOS_FIXED_DISK_TYPES] & 0xF0) | nibble);
    image[c ? CMOS_EXTENDED_TYPE_C : CMOS_EXTENDED_TYPE_D] = EMU_USER_DISK_TYPE;
    uint8_t* g = image + (c ? EMU_USER_DISK_C : EMU_USER_DISK_D);
    const uint32_t none = 0xFFFF;
    put_word(g, 0, uint32_t(cylinders));
    g[2] = uint8_t(heads);
    put_word(g, 3, none);
    g[5] = uint8_t(heads > 8 ? 0xC8 : 0xC0);
    put_word(g, 6, uint32_t(cylinders));
    g[8] = uint8_t(sectors);
}

int read_boot_order(const uint8_t* image, int devices[EMU_BOOT_DEVICES])
{
    const int codes[EMU_BOOT_DEVICES] = {image[EMU_BOOT_FIRST_SECOND] & 0x0F,
                                         image[EMU_BOOT_FIRST_SECOND] >> 4,
                                         image[EMU_BOOT_THIRD] >> 4};
    int count = 0;
    while (count < EMU_BOOT_DEVICES && codes[count] != EMU_BOOT_NONE) {
        devices[count] = codes[count];
        ++count;
    }
    return count;
}

void store_boot_order(uint8_t* image, const int* devices, int count)
{
    int codes[EMU_BOOT_DEVICES] = {EMU_BOOT_NONE, EMU_BOOT_NONE, EMU_BOOT_NONE};
    for (int i = 0; i < count && i < EMU_BOOT_DEVICES; ++i)
        codes[i] = devices[i] & 0x0F;
    image[EMU_BOOT_FIRST_SECOND] = uint8_t(codes[0] | codes[1] << 4);
    image[EMU_BOOT_THIRD] = uint8_t((image[EMU_BOOT_THIRD] & 0x0F) | codes[2] << 4);
    if (codes[0] == EMU_BOOT_FLOPPY)
        image[EMU_BOOT_FLAGS_BOCHS] = uint8_t(image[EMU_BOOT_FLAGS_BOCHS] | EMU_BOOT_A_FIRST);
    else
        image[EMU_BOOT_FLAGS_BOCHS] = uint8_t(image[EMU_BOOT_FLAGS_BOCHS] & ~EMU_BOOT_A_FIRST);
}

const char* boot_device_text(int code)
{
    switch (code) {
    case EMU_BOOT_FLOPPY:
        return "floppy";
    case EMU_BOOT_DISK:
        return "disk";
    case EMU_BOOT_CDROM:
        return "CD-ROM";
    case EMU_BOOT_NETWORK:
        return "network";
    default:
        return nullptr;
    }
}

void format_size(char* text, int size, uint32_t kilobytes, int gigabytes)
{
    if (kilobytes != 0 && gigabytes != 0 && kilobytes % (1024 * MEGABYTE) == 0)
        std::snprintf(text, size_t(size), "%uG", unsigned(kilobytes / (1024 * MEGABYTE)));
    else if (kilobytes != 0 && kilobytes % MEGABYTE == 0)
        std::snprintf(text, size_t(size), "%uM", unsigned(kilobytes / MEGABYTE));
    else
        std::snprintf(text, size_t(size), "%uK", unsigned(kilobytes));
}
