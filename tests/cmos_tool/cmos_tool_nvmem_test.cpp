// zeltir-cmos on dumps of the kernel's nvmem file of the RTC (cat .../cmos_nvram0/nvmem > FILE):
// 242 bytes of 0Eh-FFh, read at their addresses, 80h-FFh told apart when a chip of 128 bytes
// reads FFh there, written back in their own layout with the AT's checksum. The file itself is
// tested on the real kernel (tests/vm).
#include "cmos_tool_fixture.h"

namespace {

// The 242 bytes the file gives of the launcher's AT on a chip of `chip` bytes.
std::vector<uint8_t> nvmem_dump(size_t chip)
{
    std::vector<uint8_t> image = at_image(256);
    if (chip == 128) std::fill(image.begin() + 128, image.end(), 0xFF);
    return std::vector<uint8_t>(image.begin() + 0x0E, image.end());
}

TEST_F(CmosToolTest, ANvmemDumpIsReadAtItsAddressesAndAChipOf128BytesIsTold)
{
    std::string small = write_image("nvmem128.bin", nvmem_dump(128));
    ASSERT_EQ(run({"show", small}), 0) << err();
    EXPECT_NE(out().find("Unknown bytes - 00h-0Dh, not in this image\n"), std::string::npos) << out();
    EXPECT_NE(out().find("CMOS checksum - stored 0214h, computed 0214h, OK\n"
                         "Not backed - 80h-FFh read FFh: the chip has 128 bytes\n"),
              std::string::npos)
        << out();
    ASSERT_EQ(run({"dump", small}), 0) << err();
    EXPECT_NE(out().find("?? 00h-0Dh unknown, not in this image\n"), std::string::npos) << out();
    EXPECT_NE(out().find("Not backed - 80h-FFh"), std::string::npos) << out();
    ASSERT_EQ(run({"dump", "--xxd", small}), 0) << err();
    EXPECT_EQ(out().substr(0, 10), "00000000: ") << "the file's own bytes, 0Eh first";
    EXPECT_NE(out().find("000000f0: "), std::string::npos) << "242 bytes";
    EXPECT_EQ(out().find("00000100: "), std::string::npos) << "242 bytes";

    std::string large = write_image("nvmem256.bin", nvmem_dump(256));
    ASSERT_EQ(run({"show", large}), 0) << err();
    EXPECT_EQ(out().find("Not backed"), std::string::npos) << out();
    EXPECT_EQ(run({"diff", small, large}), 1);
    EXPECT_NE(out().find("80h  FF  81  Beyond the AT's 64 bytes\n"), std::string::npos) << out();
}

TEST_F(CmosToolTest, SetOnANvmemDumpKeepsItsLayoutAndNeverTheClock)
{
    std::vector<uint8_t> dump = nvmem_dump(128);
    std::string file = write_image("nvmem.bin", dump);
    ASSERT_EQ(run({"set", file, "diskette-b=720K", "boot=disk"}), 0) << err();
    std::vector<uint8_t> after = read_image("nvmem.bin");
    ASSERT_EQ(after.size(), 242u);
    EXPECT_EQ(after[0x10 - 0x0E], 0x43);
    EXPECT_EQ(after[0x3D - 0x0E], 0x02);
    EXPECT_EQ(run({"checksum", file}), 0) << out();
    EXPECT_TRUE(std::equal(after.begin() + (0x80 - 0x0E), after.end(), dump.begin() + (0x80 - 0x0E)));
    EXPECT_EQ(run({"set", file, "byte:0A=20"}), 2);
    EXPECT_NE(err().find("the clock's bytes are not in it"), std::string::npos) << err();
    EXPECT_EQ(read_image("nvmem.bin"), after);

    after[0x2F - 0x0E] ^= 1;
    write_image("nvmem.bin", after);
    EXPECT_EQ(run({"checksum", "--fix", file}), 0) << err();
    EXPECT_EQ(read_image("nvmem.bin").size(), 242u);
    EXPECT_EQ(run({"checksum", file}), 0);
}

}  // namespace
