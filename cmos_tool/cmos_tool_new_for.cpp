// new --for bochs|qemu: a fresh image as that emulator's BIOS leaves its CMOS at power-on, so
// that the image boots there the first time. Measured on Bochs 2.7 (its own BIOS and SeaBIOS)
// and QEMU 7.2 with SeaBIOS 1.16: one 1.44M drive A:, the equipment byte 07h, 0Eh and 33h 00h,
// the century in 32h and 37h, hard disks as type 47 with their geometry, the memory bytes by
// each one's rules; Bochs keeps a checksum, QEMU none.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "app/cmos_bytes.h"
#include "app/emulator_bytes.h"
#include "cmos_tool/cmos_tool_emulator.h"
#include "store/battery_file.h"
#include "store/printable_name.h"

namespace cmos_tool {

namespace {

constexpr uint8_t ONE_144M_DRIVE_A = 0x40;
// One diskette drive, a coprocessor, and bit 2, which both set.
constexpr uint8_t EQUIPMENT = 0x07;
// Bochs's auto translation of a disk above 1024 cylinders ("large"), QEMU's (LBA).
constexpr int BOCHS_LARGE = 2;
constexpr int QEMU_LBA = 1;
constexpr int ADDRESSABLE_CYLINDERS = 1024;

struct Geometry {
    int cylinders = 0, heads = 0, sectors = 0;
};

bool read_part(std::string_view& text, int most, int& value) {
    const size_t slash = text.find('/');
    const std::string_view part = text.substr(0, slash);
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, 10);
    if (error != std::errc() || end != part.data() + part.size() || part.empty() || value < 1 || value > most)
        return false;
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    return true;
}

// C/H/S: 1-65535 cylinders, 1-16 heads, 1-63 sectors per track.
bool parse_geometry(std::string_view text, Geometry& g) {
    if (std::count(text.begin(), text.end(), '/') != 2) return false;
    return read_part(text, 0xFFFF, g.cylinders) && read_part(text, 16, g.heads) && read_part(text, 63, g.sectors) &&
           text.empty();
}

void put_translation(uint8_t* image, int device, int code) {
    image[EMU_TRANSLATION] = uint8_t(image[EMU_TRANSLATION] | code << (2 * device));
}

}  // namespace

std::vector<uint8_t> emulator_image(const EmulatorImageOptions& options, int64_t local_ns, std::string& why) {
    const bool bochs = options.machine == "bochs";
    if (!bochs && options.machine != "qemu") {
        why = "--for " + store::printable_name(options.machine) + " is refused; it takes bochs or qemu";
        return {};
    }
    const std::string default_memory = bochs ? "32M" : "128M";
    const std::string& memory_text = options.memory.empty() ? default_memory : options.memory;
    const uint32_t kilobytes = parse_memory_size(memory_text);
    if (kilobytes == 0) {
        why = "--memory " + store::printable_name(memory_text) +
              " is refused; it takes a size, 1M to 1024G: 64M, 4G, 65536K; a bare number is M";
        return {};
    }
    Geometry disks[2];
    const std::string* disk_texts[2] = {&options.disk_c, &options.disk_d};
    for (int i = 0; i < 2; ++i) {
        if (!disk_texts[i]->empty() && !parse_geometry(*disk_texts[i], disks[i])) {
            why = std::string(i == 0 ? "--disk-c " : "--disk-d ") + store::printable_name(*disk_texts[i]) +
                  " is refused; it takes CYLINDERS/HEADS/SECTORS, up to 65535/16/63";
            return {};
        }
    }
    const std::string default_boot = bochs ? "floppy,disk" : "disk,floppy,cdrom";
    const std::string& boot_text = options.boot.empty() ? default_boot : options.boot;
    std::vector<int> boot;
    if (!parse_boot_list(boot_text, boot)) {
        why = "--boot " + store::printable_name(boot_text) +
              " is refused; it takes up to three, in order: floppy,disk,cdrom (network too)";
        return {};
    }

    // The clock, registers A-D and the century of now; the rest as the machine leaves it.
    std::vector<uint8_t> at = store::BatteryFile::default_cmos(local_ns);
    std::vector<uint8_t> bytes(options.size, 0);
    std::copy(at.begin(), at.begin() + CMOS_DIAGNOSTIC_STATUS, bytes.begin());
    uint8_t* b = bytes.data();
    b[CMOS_CENTURY] = at[CMOS_CENTURY];
    if (options.size > size_t(EMU_CENTURY)) b[EMU_CENTURY] = at[CMOS_CENTURY];
    b[CMOS_DISKETTE_TYPES] = ONE_144M_DRIVE_A;
    b[CMOS_EQUIPMENT] = EQUIPMENT;
    if (store_emulator_memory(b, int(bytes.size()), kilobytes, bochs ? EMU_BOCHS : EMU_QEMU) != 0) {
        why = "--memory " + memory_text + " needs bytes 5Bh-5Dh for the memory above 4G: an image of 128 bytes or more";
        return {};
    }
    for (int i = 0; i < 2; ++i) {
        if (disks[i].cylinders == 0) continue;
        store_user_disk(b, i == 0 ? 'C' : 'D', disks[i].cylinders, disks[i].heads, disks[i].sectors);
        if (disks[i].cylinders > ADDRESSABLE_CYLINDERS) put_translation(b, i, bochs ? BOCHS_LARGE : QEMU_LBA);
    }
    // Bochs 2.7 writes D:'s control byte as 80h, whatever its heads.
    constexpr int CONTROL = 5;
    constexpr uint8_t BOCHS_D_CONTROL = 0x80;
    if (bochs && disks[1].cylinders != 0) b[EMU_USER_DISK_D + CONTROL] = BOCHS_D_CONTROL;
    store_boot_order(b, boot.data(), int(boot.size()));
    if (!bochs) b[EMU_BOOT_FLAGS_BOCHS] = 0;  // Bochs's flag alone
    if (bochs) {
        std::copy_n(b, CMOS_IMAGE_SIZE, cmos_image.bytes);
        checksum_differs();
        b[CMOS_CHECKSUM_HIGH] = uint8_t(checksum_sum >> 8);
        b[CMOS_CHECKSUM_LOW] = uint8_t(checksum_sum);
    }
    return bytes;
}

}  // namespace cmos_tool
