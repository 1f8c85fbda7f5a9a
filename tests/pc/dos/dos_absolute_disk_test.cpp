// INT 25h and 26h, absolute disk read and write.
#include "dos_test_fixture.h"

namespace {

using dos_test::DosTest;
namespace fs = std::filesystem;

class AbsoluteDisk : public DosTest {
protected:
    pc::Registers read(uint8_t drive, uint16_t count, uint16_t first) {
        return call(0x25, drive, DATA, count, first);  // DS:BX = the buffer
    }
};

TEST_F(AbsoluteDisk, ReadyDrivesGiveZeroedSectors) {
    fs::create_directory(root_ / "a");
    config_.drives[0] = root_ / "a";
    boot();
    for (uint8_t drive : {0, 2}) {
        put(DATA, std::string(1100, '\xAA'));
        pc::Registers r = read(drive, 2, 1);
        EXPECT_FALSE(r.carry()) << int(drive) << ": " << std::hex << r.ax;
        EXPECT_EQ(get(DATA, 1024), std::string(1024, '\0'));
        EXPECT_EQ(get(DATA + 1024, 1), "\xAA");
    }
    // The last sector of a 1.44M diskette, and one past it.
    EXPECT_FALSE(read(0, 1, 2879).carry());
    pc::Registers r = read(0, 2, 2879);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 0x0408);
}

TEST_F(AbsoluteDisk, Errors) {
    boot();
    struct Case {
        const char* what;
        uint8_t interrupt, drive;
        uint16_t ax;
    };
    // clang-format off
    const Case cases[] = {
        {"A: without a diskette", 0x25, 0, 0x8002},
        {"B: without a diskette", 0x25, 1, 0x8002},
        {"D: that does not exist", 0x25, 3, 0x0101},
        {"a drive past LASTDRIVE", 0x25, 30, 0x0101},
        {"writing C:", 0x26, 2, 0x0300},
        {"writing an empty A:", 0x26, 0, 0x8002},
    };
    // clang-format on
    for (const Case& c : cases) {
        put(DATA, "\xAA");
        pc::Registers r = call(c.interrupt, c.drive, DATA, 1, 1);
        EXPECT_TRUE(r.carry()) << c.what;
        EXPECT_EQ(r.ax, c.ax) << c.what;
        EXPECT_EQ(get(DATA, 1), "\xAA") << c.what << ": the buffer is untouched";
    }
}

TEST_F(AbsoluteDisk, LargeRequestPacket) {
    boot();
    // CX = FFFFh: sector 70000 (beyond 16 bits), 1 sector, into 2000:1000.
    put(DATA, std::string("\x70\x11\x01\0\1\0\0\x10\0\x20", 10));
    put(0x1000, std::string(513, '\xAA'));
    pc::Registers r = call(0x25, 2, DATA, 0xFFFF, 0);
    EXPECT_FALSE(r.carry()) << std::hex << r.ax;
    EXPECT_EQ(get(0x1000, 512), std::string(512, '\0'));
    EXPECT_EQ(get(0x1000 + 512, 1), "\xAA");
}

}  // namespace
