#include "app/cmos_image.h"

#include <cstring>
#include <vector>

#include "app_fixture.h"

namespace {

TEST(BcdConversion, TakesNibblesAtFaceValueAndPacksTwoDigits)
{
    struct Case {
        int bcd, value;
    };
    for (Case c : {Case{0x59, 59}, Case{0x00, 0}, Case{0x09, 9}, Case{0xC4, 124}, Case{0xFF, 165}})
        EXPECT_EQ(bcd_to_int(c.bcd), c.value) << std::hex << c.bcd;
    for (Case c : {Case{0x07, 7}, Case{0x99, 99}, Case{0x24, 24}, Case{0xA0, 100}, Case{0x00, 0}})
        EXPECT_EQ(int_to_bcd(c.value), c.bcd) << c.value;
}

class CmosImageTest : public AppTest {
protected:
    void SetUp() override
    {
        start_machine(at_time(2024, 3, 5, 14, 7, 9));
        open_dump_window();
    }
    std::vector<uint8_t> chip() { return machine().cmos_bytes(); }
};

TEST_F(CmosImageTest, FirstReadTakesTheOriginalCopyAndLaterReadsDoNot)
{
    read_cmos_into_image();
    auto bytes = chip();
    for (int i = 0; i <= CMOS_LAST_CHIP_ADDRESS; ++i) {
        if (i != 0x0A) {  // the update-in-progress bit may differ between two reads
            EXPECT_EQ(cmos_image.bytes[i], bytes[i]) << i;
        }
    }
    EXPECT_EQ(cmos_image.bytes[0x3F], 0) << "3Fh is never read from the chip";
    EXPECT_EQ(0, std::memcmp(cmos_image.bytes, original_image.bytes, CMOS_IMAGE_SIZE));
    EXPECT_EQ(first_read, 0);

    uint8_t before = cmos_image.bytes[0x20];
    write_cmos_byte(0x20, before ^ 0xFF);
    cmos_image.bytes[0x3F] = 0x5A;
    read_cmos_into_image();
    EXPECT_EQ(cmos_image.bytes[0x20], before ^ 0xFF);
    EXPECT_EQ(original_image.bytes[0x20], before);
    EXPECT_EQ(cmos_image.bytes[0x3F], 0x5A) << "the image keeps its own 3Fh";
    EXPECT_STREQ(image_status, "(original)");
}

TEST_F(CmosImageTest, PortAccessLeavesInterruptsEnabled)
{
    disable_interrupts();
    read_cmos_byte(0x10);
    EXPECT_TRUE(machine().interrupt_flag());
    disable_interrupts();
    write_cmos_byte(0x30, 0x12);
    EXPECT_TRUE(machine().interrupt_flag());
    EXPECT_EQ(read_cmos_byte(0x30), 0x12);
}

TEST_F(CmosImageTest, ChecksumCoversExactly10hTo2Dh)
{
    read_cmos_into_image();
    ASSERT_EQ(checksum_differs(), 0) << "the PC's default CMOS has a valid checksum";

    for (int address : {0x00, 0x0E, 0x0F, 0x30, 0x33, 0x3F}) {
        cmos_image.bytes[address] ^= 0x55;
        EXPECT_EQ(checksum_differs(), 0) << std::hex << address;
    }
    for (int address : {0x10, 0x1F, 0x2D}) {
        cmos_image.bytes[address] ^= 0x01;
        EXPECT_EQ(checksum_differs(), 1) << std::hex << address;
        cmos_image.bytes[address] ^= 0x01;
    }
    cmos_image.bytes[0x2F] ^= 0x01;
    EXPECT_EQ(checksum_differs(), 1) << "a damaged stored checksum differs as well";
}

TEST_F(CmosImageTest, WritingRepairsTheChecksumAndStampsDosDateAndTime)
{
    read_cmos_into_image();
    for (int address = 0x10; address <= 0x2D; ++address) cmos_image.bytes[address] = 0xFF;
    cmos_image.bytes[0x3F] = 0x77;
    ASSERT_EQ(checksum_differs(), 1);
    EXPECT_EQ(checksum_sum, 0x1DE2);

    write_image_to_cmos(&cmos_image);

    // Tuesday 5 March 2024, 14:07:09.
    // clang-format off
    const std::vector<std::pair<int, int>> stamped = {
        {0x00, 0x09}, {0x02, 0x07}, {0x04, 0x14}, {0x06, 0x03},
        {0x07, 0x05}, {0x08, 0x03}, {0x09, 0x24}, {0x2E, 0x1D}, {0x2F, 0xE2}};
    auto bytes = chip();
    for (auto [address, value] : stamped) {
        EXPECT_EQ(cmos_image.bytes[address], value) << "image " << std::hex << address;
        EXPECT_EQ(bytes[address], value) << "chip " << std::hex << address;
    }
    // clang-format on
    for (int address = 0x0E; address <= CMOS_LAST_CHIP_ADDRESS; ++address)
        EXPECT_EQ(bytes[address], cmos_image.bytes[address]) << std::hex << address;
    EXPECT_NE(bytes[0x3F], 0x77) << "3Fh never reaches the chip";
    EXPECT_EQ(checksum_differs(), 0);
}

TEST_F(CmosImageTest, TheStampFollowsTheImagesRegisterB)
{
    // Tuesday 5 March 2024, 14:07:09, in each data mode the chip can be told to keep.
    struct Case {
        const char* mode;
        uint8_t register_b;
        uint8_t seconds, minutes, hours, day, month, year;
    };
    // clang-format off
    const Case cases[] = {
        {"BCD, 24 hours", 0x02, 0x09, 0x07, 0x14, 0x05, 0x03, 0x24},
        {"binary, 24 hours", 0x06, 9, 7, 14, 5, 3, 24},
        {"BCD, 12 hours", 0x00, 0x09, 0x07, 0x82, 0x05, 0x03, 0x24},
        {"binary, 12 hours", 0x04, 9, 7, 0x82, 5, 3, 24},
    };
    // clang-format on
    for (const Case& c : cases) {
        CmosImage image{};
        image.bytes[0x0B] = c.register_b;
        store_dos_date(&image);
        store_dos_time(&image);
        const uint8_t got[] = {image.bytes[0x00], image.bytes[0x02], image.bytes[0x04],
                               image.bytes[0x07], image.bytes[0x08], image.bytes[0x09]};
        const uint8_t want[] = {c.seconds, c.minutes, c.hours, c.day, c.month, c.year};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << c.mode << ", field " << i;
        EXPECT_EQ(image.bytes[0x06], 3) << c.mode << ": the day of the week is the same";
    }
}

class CenturyStampTest : public AppTest {
protected:
    void SetUp() override
    {
        start_machine(at_time(2026, 12, 26, 9, 30, 0));
        open_dump_window();
    }
};

// Meant so: every date stamp takes the century byte with it. The chip counts only the year
// within its century and the BIOS takes the hundreds from 32h, so a 2026 stamp beside a 19h left
// there would read as 1926.
TEST_F(CenturyStampTest, TheCenturyByteIsStampedBesideTheYearInRegisterBsFormat)
{
    struct Case {
        const char* mode;
        uint8_t register_b;
        uint8_t century, year;
    };
    // clang-format off
    const Case cases[] = {
        {"BCD", 0x02, 0x20, 0x26},
        {"binary", 0x06, 20, 26},
        {"binary, 12 hours", 0x04, 20, 26},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CmosImage image{};
        image.bytes[0x0B] = c.register_b;
        image.bytes[0x32] = 0x19;  // the century an image of the last one keeps
        store_dos_date(&image);
        EXPECT_EQ(image.bytes[0x32], c.century);
        EXPECT_EQ(image.bytes[0x09], c.year);
    }
}

// Meant so: the century goes to the chip with the year it belongs to, and 32h, outside the
// checksummed bytes, leaves the checksum as it was.
TEST_F(CenturyStampTest, WritingTakesTheCenturyToTheChipAndLeavesTheChecksumAlone)
{
    read_cmos_into_image();
    cmos_image.bytes[0x32] = 0x19;
    ASSERT_EQ(checksum_differs(), 0);
    const uint8_t high = cmos_image.bytes[0x2E], low = cmos_image.bytes[0x2F];

    write_image_to_cmos(&cmos_image);

    EXPECT_EQ(machine().cmos_bytes()[0x32], 0x20);
    EXPECT_EQ(machine().cmos_bytes()[0x09], 0x26);
    EXPECT_EQ(cmos_image.bytes[0x2E], high) << "32h is outside the checksummed bytes";
    EXPECT_EQ(cmos_image.bytes[0x2F], low);
    EXPECT_EQ(checksum_differs(), 0);
}

class SundayStampTest : public AppTest {
protected:
    void SetUp() override { start_machine(at_time(2024, 3, 10, 0, 0, 5)); }
};

// The chip counts the days of the week 1 = Sunday to 7 = Saturday, as every BIOS reads them;
// DOS's own count starts at 0, which the chip never holds.
TEST_F(SundayStampTest, TheDayOfTheWeekIsStoredAsTheChipCountsItSundayFirst)
{
    for (int day = 0; day < 7; ++day) {  // Sunday 10 March 2024 to Saturday the 16th
        SCOPED_TRACE(day);
        CmosImage image{};
        image.bytes[0x0B] = 0x02;  // BCD, 24 hours, as an AT keeps it
        store_dos_date(&image);
        store_dos_time(&image);
        EXPECT_EQ(image.bytes[0x06], day + 1);
        EXPECT_EQ(image.bytes[0x07], 0x10 + day);
        if (day == 0) {  // five seconds past midnight
            EXPECT_EQ(image.bytes[0x04], 0x00);
            EXPECT_EQ(image.bytes[0x00], 0x05);
        }
        machine().time().advance_by(int64_t(24) * 3600 * 1'000'000'000);
    }
}

TEST_F(SundayStampTest, TwelveHourClockCountsMidnightAndNoonAsTwelve)
{
    CmosImage image{};
    image.bytes[0x0B] = 0x00;  // BCD, 12 hours
    store_dos_time(&image);
    EXPECT_EQ(image.bytes[0x04], 0x12) << "midnight is 12 AM";
    machine().time().advance_by(int64_t(12) * 3600 * 1'000'000'000);
    store_dos_time(&image);
    EXPECT_EQ(image.bytes[0x04], 0x92) << "noon is 12 PM";
    image.bytes[0x0B] = 0x04;  // binary, 12 hours
    store_dos_time(&image);
    EXPECT_EQ(image.bytes[0x04], 0x8C);
}

TEST_F(CmosImageTest, WritingTheOriginalKeepsItsOwnChecksum)
{
    read_cmos_into_image();
    original_image.bytes[0x2E] = 0xAB;
    original_image.bytes[0x2F] = 0xCD;
    cmos_image.bytes[0x20] ^= 0xFF;  // the working copy's checksum is wrong too
    CmosImage working = cmos_image;

    write_image_to_cmos(&original_image);

    auto bytes = chip();
    EXPECT_EQ(bytes[0x2E], 0xAB);
    EXPECT_EQ(bytes[0x2F], 0xCD);
    EXPECT_EQ(original_image.bytes[0x04], 0x14) << "the stamp stays in the source";
    EXPECT_EQ(original_image.bytes[0x09], 0x24);
    EXPECT_EQ(0, std::memcmp(working.bytes, cmos_image.bytes, CMOS_IMAGE_SIZE))
        << "the working copy is left alone";
}

}  // namespace
