// INT 21h 440Dh, the generic IOCTL for block devices, and the drives' disks behind it.
#include "dos_test_fixture.h"
#include "pc/dos/dos.h"
#include "store/battery_file.h"

namespace {

using dos_test::DosTest;
using pc::Dos;
namespace fs = std::filesystem;

struct Parameters {
    uint8_t device_type;
    uint16_t attributes, cylinders;
    uint16_t bytes_per_sector;
    uint8_t sectors_per_cluster;
    uint16_t reserved;
    uint8_t fats;
    uint16_t root_entries, total_sectors;
    uint8_t media;
    uint16_t sectors_per_fat, sectors_per_track, heads;
    uint32_t hidden, large_total;
    bool operator==(const Parameters&) const = default;
};

void PrintTo(const Parameters& p, std::ostream* os) {
    *os << "type " << int(p.device_type) << " attr " << p.attributes << " cyl " << p.cylinders << " bps "
        << p.bytes_per_sector << " spc " << int(p.sectors_per_cluster) << " res " << p.reserved << " fats "
        << int(p.fats) << " root " << p.root_entries << " total " << p.total_sectors << " media "
        << int(p.media) << " spf " << p.sectors_per_fat << " spt " << p.sectors_per_track << " heads "
        << p.heads << " hidden " << p.hidden << " large " << p.large_total;
}

class DosIoctl : public DosTest {
protected:
    // The typical CMOS with some bytes changed, for the next boot.
    void set_cmos(std::initializer_list<std::pair<int, uint8_t>> bytes) {
        pc_.shut_down();  // it would write its own CMOS back when it goes
        std::vector<uint8_t> cmos = store::BatteryFile::default_cmos(0);
        for (auto [address, value] : bytes) cmos[size_t(address)] = value;
        std::ofstream(config_.battery_file, std::ios::binary)
            .write(reinterpret_cast<const char*>(cmos.data()), std::streamsize(cmos.size()));
    }
    void set_cmos_10h(uint8_t value) { set_cmos({{0x10, value}}); }
    pc::Registers ioctl(uint8_t drive, uint16_t cx, uint8_t special = 0) {
        put(DATA, std::string(40, '\xCC'));
        put(DATA, std::string(1, char(special)));
        return dos(0x440D, drive, cx, DATA);
    }
    Parameters parameters() {
        pc::Memory& mem = m().memory();
        uint32_t b = pc::Memory::linear(SEG, DATA);
        auto w = [&](uint32_t at) { return mem.read16(b + at); };
        auto d = [&](uint32_t at) { return uint32_t(w(at)) | uint32_t(w(at + 2)) << 16; };
        return {mem.read8(b + 1),
                w(2),
                w(4),
                w(7),
                mem.read8(b + 9),
                w(0x0A),
                mem.read8(b + 0x0C),
                w(0x0D),
                w(0x0F),
                mem.read8(b + 0x11),
                w(0x12),
                w(0x14),
                w(0x16),
                d(0x18),
                d(0x1C)};
    }
    Parameters params(uint8_t drive) {
        pc::Registers r = ioctl(drive, 0x0860);
        EXPECT_FALSE(r.carry()) << "drive " << int(drive) << " error " << r.ax;
        return parameters();
    }
};

// 977 cylinders, 5 heads, 17 sectors: 83,045 sectors, one partition from the second track.
const Parameters TYPE_17{5, 0x0001, 977, 512, 4, 1, 2, 512, 0, 0xF8, 81, 17, 5, 17, 83028};
const Parameters DISKETTE_1440{7, 0x0002, 80, 512, 1, 1, 2, 224, 2880, 0xF0, 9, 18, 2, 0, 0};
const Parameters DISKETTE_1200{1, 0x0002, 80, 512, 1, 1, 2, 224, 2400, 0xF9, 7, 15, 2, 0, 0};
const Parameters DISKETTE_720{2, 0x0002, 80, 512, 2, 1, 2, 112, 1440, 0xF9, 3, 9, 2, 0, 0};
const Parameters DISKETTE_360{0, 0x0000, 40, 512, 2, 1, 2, 112, 720, 0xFD, 2, 9, 2, 0, 0};

TEST_F(DosIoctl, FixedDiskC) {
    boot();
    EXPECT_EQ(params(3), TYPE_17);
    EXPECT_EQ(params(0), TYPE_17) << "drive 0 is the current drive";
    EXPECT_EQ(m().memory().peek8(SEG, DATA), 0) << "the special functions byte is left alone";
}

TEST_F(DosIoctl, DisketteTypesFromTheCmos) {
    set_cmos_10h(0x42);  // A: 1.44M, B: 1.2M
    boot();
    EXPECT_EQ(params(1), DISKETTE_1440);
    EXPECT_EQ(params(2), DISKETTE_1200);
}

TEST_F(DosIoctl, SmallerDisketteTypesAndThePhantomB) {
    set_cmos_10h(0x31);  // A: 720K, B: 360K
    boot();
    EXPECT_EQ(params(1), DISKETTE_720);
    EXPECT_EQ(params(2), DISKETTE_360);

    set_cmos_10h(0x30);  // one drive: B: is A: again
    boot();
    EXPECT_EQ(params(2), DISKETTE_720);

    // No diskette drive in the CMOS: no parameters, unless a diskette is in the drive.
    set_cmos_10h(0x00);
    fs::create_directory(root_ / "a");
    config_.drives[0] = root_ / "a";
    boot();
    EXPECT_EQ(params(1), DISKETTE_1440);
    EXPECT_EQ(ioctl(2, 0x0860).ax, Dos::ERROR_INVALID_DRIVE);
}

TEST_F(DosIoctl, DriveD) {
    fs::create_directory(root_ / "d");
    config_.drives[3] = root_ / "d";
    boot();
    EXPECT_EQ(params(4), TYPE_17) << "a partition of the only disk";

    set_cmos({{0x12, 0xF9}});  // a second disk of type 9: 900 cylinders, 15 heads
    boot();
    Parameters second = params(4);
    EXPECT_EQ(second.device_type, 5);
    EXPECT_EQ(second.cylinders, 900);
    EXPECT_EQ(second.heads, 15);
    EXPECT_EQ(second.sectors_per_track, 17);
    EXPECT_EQ(second.total_sectors, 0);
    EXPECT_EQ(second.large_total, 900u * 15 * 17 - 17);
    EXPECT_EQ(second.sectors_per_cluster, 4);
    EXPECT_EQ(params(3), TYPE_17) << "C: keeps the first disk";
}

TEST_F(DosIoctl, AFixedDriveWithoutADiskHasNoParameters) {
    fs::create_directory(root_ / "d");
    config_.drives[3] = root_ / "d";
    set_cmos({{0x12, 0x00}});
    boot();
    EXPECT_EQ(ioctl(3, 0x0860).ax, Dos::ERROR_INVALID_DRIVE);
    EXPECT_EQ(ioctl(4, 0x0860).ax, Dos::ERROR_INVALID_DRIVE);
}

TEST_F(DosIoctl, Errors) {
    boot();
    struct Case {
        const char* what;
        uint8_t drive;
        uint16_t cx;
        uint8_t special;
        uint16_t error;
    };
    // clang-format off
    const Case cases[] = {
        {"D: not configured", 4, 0x0860, 0, Dos::ERROR_INVALID_DRIVE},
        {"E:, a letter only", 5, 0x0860, 0, Dos::ERROR_INVALID_DRIVE},
        {"past LASTDRIVE", 9, 0x0860, 0, Dos::ERROR_INVALID_DRIVE},
        {"not the disk category", 3, 0x0960, 0, Dos::ERROR_INVALID_FUNCTION},
        {"unknown minor code", 3, 0x0866, 0, Dos::ERROR_INVALID_FUNCTION},
        {"write track", 3, 0x0841, 0, Dos::ERROR_WRITE_PROTECT},
        {"format track", 3, 0x0842, 0, Dos::ERROR_WRITE_PROTECT},
        {"format track on an empty A:", 1, 0x0842, 0, Dos::ERROR_NOT_READY},
        {"read track on an empty A:", 1, 0x0861, 0, Dos::ERROR_NOT_READY},
        {"verify track on an empty A:", 1, 0x0862, 0, Dos::ERROR_NOT_READY},
        {"the medium's BPB of an empty A:", 1, 0x0860, 1, Dos::ERROR_NOT_READY},
    };
    // clang-format on
    for (const Case& c : cases) {
        pc::Registers r = ioctl(c.drive, c.cx, c.special);
        EXPECT_TRUE(r.carry()) << c.what;
        EXPECT_EQ(r.ax, c.error) << c.what;
    }
    // The drive's own parameters need no diskette; setting them is accepted.
    EXPECT_FALSE(ioctl(1, 0x0860).carry());
    EXPECT_FALSE(ioctl(3, 0x0840).carry());
    EXPECT_FALSE(ioctl(3, 0x0862).carry());
}

TEST_F(DosIoctl, ReadTrackGivesZeroedSectors) {
    boot();
    // Head 1, cylinder 2, sectors 3-4, into 2000:1000.
    put(DATA, std::string("\0\1\0\2\0\3\0\2\0\0\x10\0\x20", 13));
    put(0x1000, std::string(1100, '\xAA'));
    pc::Registers r = dos(0x440D, 3, 0x0861, DATA);
    ASSERT_FALSE(r.carry()) << r.ax;
    EXPECT_EQ(get(0x1000, 1024), std::string(1024, '\0'));
    EXPECT_EQ(get(0x1000 + 1024, 1), "\xAA");
    // Sectors past the end of the track are not found.
    put(DATA + 5, std::string("\x10\0\2\0", 4));
    r = dos(0x440D, 3, 0x0861, DATA);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 0x1B);
}

}  // namespace
