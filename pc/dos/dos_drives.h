#pragma once
// The DOS drives A: to E: and the disks behind them.
//
// Every drive that has one maps to a host directory (MachineConfig::drives). A: and B: are
// the diskette drives, of the types CMOS byte 10h names (B: stands in for A: when there is
// only one drive); without a directory they are drives with no diskette in them. C: is the
// first fixed disk (the working directory unless one is given); D: exists only when a
// directory is given: the second fixed disk, or a partition of the first when there is no
// second. The disks are those the BIOS found; a fixed drive without one has no geometry. E: is
// only a letter (LASTDRIVE).
#include <array>
#include <cstdint>
#include <optional>

#include "pc/bios/disk_table.h"
#include "pc/dos/dos_names.h"
#include "pc/machine_config.h"

namespace pc {

enum class DiskKind { d360, d1200, d720, d1440, d2880, fixed };

struct DiskGeometry {
    DiskKind kind = DiskKind::fixed;
    uint16_t cylinders = 0;
    uint16_t heads = 0;
    uint16_t sectors = 0;  // per track
};

// The BIOS parameter block as DOS keeps it for a drive.
struct Bpb {
    uint16_t bytes_per_sector = 512;
    uint8_t sectors_per_cluster = 1;
    uint16_t reserved_sectors = 1;
    uint8_t fats = 2;
    uint16_t root_entries = 0;
    uint16_t total_sectors = 0;  // 0 when the count needs the large field
    uint8_t media = 0;
    uint16_t sectors_per_fat = 0;
    uint16_t sectors_per_track = 0;
    uint16_t heads = 0;
    uint32_t hidden_sectors = 0;
    uint32_t large_total_sectors = 0;

    uint32_t sectors() const { return total_sectors ? total_sectors : large_total_sectors; }
};

// The diskette type of a CMOS 10h nibble (1 360K, 2 1.2M, 3 720K, 4 1.44M, 5 2.88M).
std::optional<DiskKind> diskette_kind(uint8_t cmos_nibble);
DiskGeometry diskette_geometry(DiskKind kind);
DiskGeometry fixed_geometry(const DiskType& disk);
// The BPB DOS uses: the standard one of a diskette format, or that of one partition filling
// a fixed disk from its second track, with the cluster size FORMAT picks for its size.
Bpb make_bpb(const DiskGeometry& geometry);
// The device type of the IOCTL parameter block: 0 360K, 1 1.2M, 2 720K, 5 fixed, 7 1.44M,
// 9 2.88M.
uint8_t device_type(DiskKind kind);

class DosDrives {
public:
    static constexpr int COUNT = 5;  // A: to E:

    // Opens the drive directories; a directory given that cannot be opened is a StartupError.
    explicit DosDrives(const MachineConfig& config);

    // The diskette drive types, from CMOS byte 10h as the BIOS reports them at boot.
    void set_diskette_types(uint8_t cmos_10h);
    // The fixed disks, as the BIOS reports them at boot (BIOS drives 80h and 81h).
    void set_fixed_disks(const std::optional<DiskType>& first, const std::optional<DiskType>& second);

    bool exists(int drive) const;  // the letter names a drive
    bool ready(int drive) const;   // a directory stands behind it
    int root_fd(int drive) const;  // -1 when not ready
    // The disk's geometry, or nothing for a diskette drive of no known type without a diskette.
    std::optional<DiskGeometry> geometry(int drive) const;
    // Total sectors of the disk in the drive, for the absolute disk calls (0 when unknown).
    uint32_t total_sectors(int drive) const;

private:
    struct Drive {
        bool exists = false;
        UniqueFd root;
        std::optional<DiskGeometry> geometry;
    };
    std::array<Drive, COUNT> drives_;
};

}  // namespace pc
