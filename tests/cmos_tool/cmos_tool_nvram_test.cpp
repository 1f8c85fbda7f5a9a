// zeltir-cmos on the machine's own CMOS and on its dumps: Linux's /dev/nvram holds the bytes
// of 0Eh-7Fh. The device is the stand-in of nvram_stand_in.h, a regular file that answers as
// the driver does; a dump is a plain file of 114 bytes.
#include <cerrno>
#include <string>
#include <vector>

#include "cmos_tool_fixture.h"
#include "support/nvram_stand_in.h"
#include "support/cmos_checksum.h"

namespace {

// The 114 bytes of 0Eh-7Fh of the 128-byte AT.
std::vector<uint8_t> nvram_of(const std::vector<uint8_t>& chip)
{
    return std::vector<uint8_t>(chip.begin() + 0x0E, chip.begin() + 0x80);
}

std::vector<uint8_t> with_bad_checksum()
{
    std::vector<uint8_t> chip = at_image(128);
    chip[0x2F] ^= 0x55;
    return chip;
}

TEST_F(CmosToolTest, ADumpOf114BytesIsReadWithItsBytesAtTheirAddressesAndWrittenBackInItsOwnLayout)
{
    const std::vector<uint8_t> chip = at_image(128);
    const std::string dump = write_image("nvram.bin", nvram_of(chip));

    EXPECT_EQ(run({"show", dump}), 0) << err();
    EXPECT_NE(out().find("Diskette drive A:      - 1.44M 3.5 inch\n"), std::string::npos) << out();
    EXPECT_NE(out().find("Time - unknown\nDate - unknown\n"), std::string::npos) << out();
    EXPECT_NE(out().find("Unknown bytes - 00h-0Dh, not in this image\n"), std::string::npos);
    EXPECT_NE(out().find(", OK\n"), std::string::npos) << "10h-2Fh are where the checksum is computed";

    EXPECT_EQ(run({"dump", dump}), 0);
    EXPECT_EQ(out().substr(0, 52), "00: ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? 00 00\n");
    EXPECT_NE(out().find("\n70: "), std::string::npos) << "up to 7Fh";

    // set: the same 114 bytes back, only the diskette byte and the checksum changed.
    EXPECT_EQ(run({"set", dump, "diskette-a=720K"}), 0) << err();
    std::vector<uint8_t> expected = chip;
    expected[0x10] = 0x32;
    store_cmos_checksum(expected);
    EXPECT_EQ(read_image("nvram.bin"), nvram_of(expected));

    // checksum --fix too keeps the layout.
    std::vector<uint8_t> broken = with_bad_checksum();
    write_image("broken.bin", nvram_of(broken));
    EXPECT_EQ(run({"checksum", "--fix", path("broken.bin")}), 0) << err();
    EXPECT_EQ(read_image("broken.bin"), nvram_of(at_image(128)));

    // A dump compared with the image it came from differs in nothing it holds.
    write_image("at.bin", chip);
    write_image("nvram.bin", nvram_of(chip));
    EXPECT_EQ(run({"diff", path("at.bin"), dump}), 0) << out();
    EXPECT_EQ(out(), "00h-0Dh  unknown in B, not compared\n");
}

TEST_F(CmosToolTest, ADumpHasNoClockBytesToSet)
{
    const std::string dump = write_image("nvram.bin", nvram_of(at_image(128)));
    EXPECT_EQ(run({"set", dump, "byte:05=12"}), 2);
    EXPECT_NE(err().find("is a dump of /dev/nvram, which holds 0Eh-7Fh"), std::string::npos) << err();
    EXPECT_EQ(read_image("nvram.bin"), nvram_of(at_image(128)));
}

TEST_F(CmosToolTest, TheDevicesWrongChecksumIsSaidInThoseWordsAndFixedThroughTheDriver)
{
    NvramStandIn device(path("nvram"), with_bad_checksum());

    EXPECT_EQ(run({"show", device.path}), 2);
    EXPECT_NE(
        err().find("the CMOS checksum is wrong, and the nvram driver refuses every read and write until "
                   "it is set (zeltir-cmos checksum --fix " +
                   device.path + ")"),
        std::string::npos)
        << err();
    EXPECT_EQ(run({"set", device.path, "diskette-b=720K"}), 2);
    EXPECT_NE(err().find("the CMOS checksum is wrong"), std::string::npos) << err();
    EXPECT_TRUE(device.writes.empty());

    EXPECT_EQ(run({"checksum", device.path}), 1);
    EXPECT_EQ(out(), device.path +
                         ": the CMOS checksum is wrong (the nvram driver reads nothing until it is set)\n");

    device.set_checksum_error = EPERM;
    EXPECT_EQ(run({"checksum", "--fix", device.path}), 2);
    EXPECT_NE(err().find("permission denied (the nvram driver sets it for root only)"), std::string::npos);
    device.set_checksum_error = 0;

    EXPECT_EQ(run({"checksum", "--fix", device.path}), 0) << err();
    char line[96];
    std::snprintf(line, sizeof line,
                  ": the CMOS checksum was wrong, fixed: the nvram driver stored %.2X%.2Xh\n",
                  at_image(128)[0x2E], at_image(128)[0x2F]);
    EXPECT_EQ(out(), device.path + line);
    EXPECT_EQ(device.bytes(), nvram_of(at_image(128)));
    EXPECT_EQ(run({"checksum", device.path}), 0);
    EXPECT_EQ(out(), "");
}

TEST_F(CmosToolTest, TheDeviceShowsTheClockOfTheRtcDriverAndSaysWhatNeitherDriverGives)
{
    NvramStandIn device(path("nvram"), at_image(128));
    EXPECT_EQ(run({"show", device.path}), 0) << err();
    EXPECT_NE(out().find("Time - 12:34:56\nDate - 17/03/94\n"), std::string::npos) << out();
    EXPECT_NE(out().find("Alarm time is unknown\n"), std::string::npos);
    EXPECT_NE(out().find("Date mode is unknown\n"), std::string::npos) << "register B";
    EXPECT_NE(out().find("Unknown bytes - 01h, 03h, 05h, 0Ah-0Dh, not in this image\n"), std::string::npos);

    EXPECT_EQ(run({"dump", device.path}), 0);
    EXPECT_EQ(out().substr(0, 52), "00: 56 ?? 34 ?? 12 ?? 05 17 03 94 ?? ?? ?? ?? 00 00\n");

    // A dump of the device differs from it in nothing both hold.
    write_image("dump.bin", device.bytes());
    EXPECT_EQ(run({"diff", path("dump.bin"), device.path}), 0);
    EXPECT_EQ(out(), "00h-0Dh  unknown in A or B, not compared\n");
}

TEST_F(CmosToolTest, SetOnTheDeviceWritesOnlyTheBytesItChangesAndChecksTheDriversChecksum)
{
    NvramStandIn device(path("nvram"), at_image(128));
    EXPECT_EQ(run({"set", device.path, "diskette-b=720K", "extended-memory=15360K"}), 0) << err();
    // 10h, then 17h-18h and 30h-31h where they change: the checksum is the driver's.
    EXPECT_EQ(device.writes, (std::vector<int>{0x10 - 0x0E, 0x18 - 0x0E, 0x31 - 0x0E}));
    std::vector<uint8_t> expected = at_image(128);
    expected[0x10] = 0x43;
    expected[0x17] = 0x00, expected[0x18] = 0x3C, expected[0x30] = 0x00, expected[0x31] = 0x3C;
    store_cmos_checksum(expected);
    EXPECT_EQ(device.bytes(), nvram_of(expected));

    device.writes.clear();
    EXPECT_EQ(run({"set", device.path, "diskette-b=720K"}), 0) << "nothing to change";
    EXPECT_TRUE(device.writes.empty());

    // A driver whose checksum is not ours (it reads its own as valid): both are named.
    device.checksum_skew = 1;
    EXPECT_EQ(run({"checksum", "--fix", device.path}), 0) << err();
    EXPECT_EQ(run({"set", device.path, "fpu=no"}), 2);
    std::vector<uint8_t> fpu_off = expected;
    fpu_off[0x14] &= ~0x02;
    store_cmos_checksum(fpu_off);
    const unsigned ours = unsigned(fpu_off[0x2E] << 8 | fpu_off[0x2F]);
    char words[96];
    std::snprintf(words, sizeof words, "the nvram driver stored the checksum %.4Xh where ours is %.4Xh",
                  ours + 1, ours);
    EXPECT_NE(err().find(words), std::string::npos) << err();
}

TEST_F(CmosToolTest, SetOnTheDeviceRefusesWhatTheDriverCannotKeep)
{
    NvramStandIn device(path("nvram"), at_image(128));
    const struct {
        const char* assignment;
        const char* words;
    } cases[] = {
        {"byte:2E=00", "the nvram driver sets the checksum bytes 2Eh-2Fh itself; nothing written"},
        {"byte:00=00", "holds the bytes of 0Eh-7Fh, not the clock's; nothing written"},
        {"diskette-a=2M", "diskette-a takes none, 360K, 1.2M, 720K or 1.44M; nothing written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        EXPECT_EQ(run({"set", device.path, c.assignment}), 2);
        EXPECT_NE(err().find(c.words), std::string::npos) << err();
        EXPECT_TRUE(device.writes.empty());
    }
    EXPECT_EQ(device.bytes(), nvram_of(at_image(128)));
}

TEST_F(CmosToolTest, ADeviceThatCannotBeOpenedIsRefusedAndNothingIsWritten)
{
    NvramStandIn device(path("nvram"), at_image(128));
    const struct {
        int error;
        const char* words;
    } cases[] = {
        {ENOENT, "there is no such device (is the nvram driver loaded? modprobe nvram)"},
        {ENODEV, "no driver answers it (modprobe nvram loads the nvram driver)"},
        {EACCES, "permission denied (the machine's CMOS is root's to read and write)"},
        {EROFS, "it is on a read-only file system"},
        {EBUSY, "another program holds it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        device.open_error = c.error;
        for (const std::vector<std::string>& command : {std::vector<std::string>{"show", device.path},
                                                        {"checksum", "--fix", device.path},
                                                        {"set", device.path, "diskette-b=720K"}}) {
            EXPECT_EQ(run(command), 2) << command[0];
            EXPECT_NE(err().find(c.words), std::string::npos) << err();
            EXPECT_EQ(err().find('\n'), err().size() - 1) << "one line";
        }
    }
    EXPECT_TRUE(device.writes.empty());
    EXPECT_EQ(device.bytes(), nvram_of(at_image(128)));
}

}  // namespace
