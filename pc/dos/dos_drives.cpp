#include "pc/dos/dos_drives.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "pc/startup_error.h"
#include "store/printable_name.h"

namespace pc {

std::optional<DiskKind> diskette_kind(uint8_t cmos_nibble) {
    switch (cmos_nibble) {
        case 1: return DiskKind::d360;
        case 2: return DiskKind::d1200;
        case 3: return DiskKind::d720;
        case 4: return DiskKind::d1440;
        case 5: return DiskKind::d2880;
        default: return std::nullopt;
    }
}

DiskGeometry diskette_geometry(DiskKind kind) {
    switch (kind) {
        case DiskKind::d360: return {kind, 40, 2, 9};
        case DiskKind::d1200: return {kind, 80, 2, 15};
        case DiskKind::d720: return {kind, 80, 2, 9};
        case DiskKind::d1440: return {kind, 80, 2, 18};
        case DiskKind::d2880: return {kind, 80, 2, 36};
        case DiskKind::fixed: break;
    }
    return {DiskKind::d1440, 80, 2, 18};
}

DiskGeometry fixed_geometry(const DiskType& disk) {
    return {DiskKind::fixed, disk.cylinders, disk.heads, disk.sectors};
}

uint8_t device_type(DiskKind kind) {
    switch (kind) {
        case DiskKind::d360: return 0;
        case DiskKind::d1200: return 1;
        case DiskKind::d720: return 2;
        case DiskKind::fixed: return 5;
        case DiskKind::d1440: return 7;
        case DiskKind::d2880: return 9;
    }
    return 7;
}

namespace {

Bpb diskette_bpb(DiskKind kind) {
    Bpb b;
    DiskGeometry g = diskette_geometry(kind);
    b.sectors_per_track = g.sectors;
    b.heads = g.heads;
    b.total_sectors = uint16_t(g.cylinders * g.heads * g.sectors);
    switch (kind) {
        case DiskKind::d360:
            b.sectors_per_cluster = 2, b.root_entries = 112, b.media = 0xFD, b.sectors_per_fat = 2;
            break;
        case DiskKind::d1200:
            b.sectors_per_cluster = 1, b.root_entries = 224, b.media = 0xF9, b.sectors_per_fat = 7;
            break;
        case DiskKind::d720:
            b.sectors_per_cluster = 2, b.root_entries = 112, b.media = 0xF9, b.sectors_per_fat = 3;
            break;
        case DiskKind::d1440:
            b.sectors_per_cluster = 1, b.root_entries = 224, b.media = 0xF0, b.sectors_per_fat = 9;
            break;
        case DiskKind::d2880:
            b.sectors_per_cluster = 2, b.root_entries = 240, b.media = 0xF0, b.sectors_per_fat = 9;
            break;
        case DiskKind::fixed: break;
    }
    return b;
}

// One primary partition from cylinder 0, head 1 to the end of the disk.
Bpb fixed_bpb(const DiskGeometry& g) {
    Bpb b;
    b.sectors_per_track = g.sectors;
    b.heads = g.heads;
    b.hidden_sectors = g.sectors;
    b.media = 0xF8;
    b.root_entries = 512;
    uint32_t disk = uint32_t(g.cylinders) * g.heads * g.sectors;
    uint32_t total = disk > b.hidden_sectors ? disk - b.hidden_sectors : 0;
    if (total <= 0xFFFF) b.total_sectors = uint16_t(total);
    else b.large_total_sectors = total;

    // FAT12 below 16 MB with 4 KB clusters; FAT16 with clusters growing with the partition.
    constexpr uint32_t MB = 2048;  // sectors
    bool fat12 = total < 16 * MB;
    if (fat12) b.sectors_per_cluster = 8;
    else if (total <= 128 * MB) b.sectors_per_cluster = 4;
    else if (total <= 256 * MB) b.sectors_per_cluster = 8;
    else if (total <= 512 * MB) b.sectors_per_cluster = 16;
    else if (total <= 1024 * MB) b.sectors_per_cluster = 32;
    else b.sectors_per_cluster = 64;

    uint32_t root_sectors = b.root_entries * 32u / b.bytes_per_sector;
    uint32_t fat = 1;
    for (int round = 0; round < 8; ++round) {
        uint32_t overhead = b.reserved_sectors + root_sectors + b.fats * fat;
        uint32_t data = total > overhead ? total - overhead : 0;
        uint32_t clusters = data / b.sectors_per_cluster + 2;
        uint32_t bytes = fat12 ? (clusters * 3 + 1) / 2 : clusters * 2;
        uint32_t next = (bytes + b.bytes_per_sector - 1) / b.bytes_per_sector;
        if (next == fat) break;
        fat = next;
    }
    b.sectors_per_fat = uint16_t(fat);
    return b;
}

}  // namespace

Bpb make_bpb(const DiskGeometry& geometry) {
    return geometry.kind == DiskKind::fixed ? fixed_bpb(geometry) : diskette_bpb(geometry.kind);
}

DosDrives::DosDrives(const MachineConfig& config) {
    for (int drive = 0; drive < 4; ++drive) {
        Drive& d = drives_[drive];
        d.exists = drive != 3 || config.drives[3].has_value();
        std::optional<std::filesystem::path> dir = config.drives[drive];
        if (drive == 2 && !dir) {
            std::error_code ec;
            dir = std::filesystem::current_path(ec);
            if (ec) throw StartupError("drive C: the working directory cannot be found: " + ec.message());
        }
        if (!dir) continue;
        d.root.reset(::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!d.root) {
            throw StartupError(std::string("drive ") + char('A' + drive) + ": directory " +
                               store::quoted_name(dir->string()) +
                               " cannot be opened: " + std::strerror(errno));
        }
    }
    set_diskette_types(0);
}

void DosDrives::set_fixed_disks(const std::optional<DiskType>& first, const std::optional<DiskType>& second) {
    drives_[2].geometry.reset();
    drives_[3].geometry.reset();
    if (!first) return;
    drives_[2].geometry = fixed_geometry(*first);
    if (drives_[3].exists) drives_[3].geometry = fixed_geometry(second ? *second : *first);
}

void DosDrives::set_diskette_types(uint8_t cmos_10h) {
    std::optional<DiskKind> a = diskette_kind(cmos_10h >> 4);
    std::optional<DiskKind> b = diskette_kind(cmos_10h & 0x0F);
    if (!b) b = a;  // one drive: B: is the same drive as A:
    std::array<std::optional<DiskKind>, 2> kinds{a, b};
    for (int drive = 0; drive < 2; ++drive) {
        Drive& d = drives_[drive];
        d.geometry.reset();
        // A diskette in a drive the CMOS does not know is taken for a 1.44M one.
        if (!kinds[drive] && d.root) kinds[drive] = DiskKind::d1440;
        if (kinds[drive]) d.geometry = diskette_geometry(*kinds[drive]);
    }
}

bool DosDrives::exists(int drive) const {
    return drive >= 0 && drive < COUNT && drives_[drive].exists;
}

bool DosDrives::ready(int drive) const {
    return exists(drive) && bool(drives_[drive].root);
}

int DosDrives::root_fd(int drive) const {
    return ready(drive) ? drives_[drive].root.get() : -1;
}

std::optional<DiskGeometry> DosDrives::geometry(int drive) const {
    if (!exists(drive)) return std::nullopt;
    return drives_[drive].geometry;
}

uint32_t DosDrives::total_sectors(int drive) const {
    std::optional<DiskGeometry> g = geometry(drive);
    return g ? make_bpb(*g).sectors() : 0;
}

}  // namespace pc
