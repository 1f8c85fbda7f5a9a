// The program keeps its own map of the CMOS and the machine its own facts; where both name an
// address or a bit, they must say the same, or the program would read one byte while the PC
// keeps the value in another.
#include <gtest/gtest.h>

#include "app/cmos_bytes.h"
#include "app/cmos_map.h"
#include "store/cmos_registers.h"

namespace {

struct Pair {
    const char* name;
    int program;
    int machine;
};

// clang-format off
constexpr Pair PAIRS[] = {
    {"seconds", CMOS_SECONDS, store::cmos::SECONDS},
    {"alarm seconds", CMOS_ALARM_SECONDS, store::cmos::SECONDS_ALARM},
    {"minutes", CMOS_MINUTES, store::cmos::MINUTES},
    {"alarm minutes", CMOS_ALARM_MINUTES, store::cmos::MINUTES_ALARM},
    {"hours", CMOS_HOURS, store::cmos::HOURS},
    {"alarm hours", CMOS_ALARM_HOURS, store::cmos::HOURS_ALARM},
    {"day of week", CMOS_DAY_OF_WEEK, store::cmos::DAY_OF_WEEK},
    {"day of month", CMOS_DAY_OF_MONTH, store::cmos::DAY},
    {"month", CMOS_MONTH, store::cmos::MONTH},
    {"year", CMOS_YEAR, store::cmos::YEAR},
    {"status B", CMOS_STATUS_B, store::cmos::STATUS_B},
    {"binary mode bit", CMOS_MODE_BINARY, store::cmos::B_BINARY},
    {"24-hour mode bit", CMOS_MODE_24_HOUR, store::cmos::B_24_HOUR},
    {"PM bit", CMOS_HOURS_PM_BIT, store::cmos::HOURS_PM},
    {"diagnostic status", CMOS_DIAGNOSTIC_STATUS, store::cmos::DIAGNOSTIC_STATUS},
    {"diskette types", CMOS_DISKETTE_TYPES, store::cmos::DISKETTE_TYPES},
    {"fixed disk types", CMOS_FIXED_DISK_TYPES, store::cmos::FIXED_DISK_TYPES},
    {"equipment", CMOS_EQUIPMENT, store::cmos::EQUIPMENT},
    {"base memory", CMOS_BASE_MEMORY, store::cmos::BASE_MEMORY},
    {"extended memory", CMOS_EXTENDED_MEMORY, store::cmos::EXTENDED_MEMORY},
    {"extended type C:", CMOS_EXTENDED_TYPE_C, store::cmos::EXTENDED_TYPE_C},
    {"extended type D:", CMOS_EXTENDED_TYPE_D, store::cmos::EXTENDED_TYPE_D},
    {"first checksummed byte", CMOS_CHECKSUM_FIRST, store::cmos::CHECKSUM_FIRST},
    {"last checksummed byte", CMOS_CHECKSUM_LAST, store::cmos::CHECKSUM_LAST},
    {"checksum high byte", CMOS_CHECKSUM_HIGH, store::cmos::CHECKSUM_HIGH},
    {"checksum low byte", CMOS_CHECKSUM_LOW, store::cmos::CHECKSUM_LOW},
    {"usable extended memory", CMOS_USABLE_EXTENDED_MEMORY, store::cmos::USABLE_EXTENDED_MEMORY},
    {"century", CMOS_CENTURY, store::cmos::CENTURY},
    {"information flags", CMOS_INFO_FLAGS, store::cmos::INFO_FLAGS},
    {"equipment: diskettes", CMOS_EQUIPMENT_DISKETTES, store::cmos::EQUIPMENT_DISKETTES},
    {"equipment: coprocessor", CMOS_EQUIPMENT_COPROCESSOR, store::cmos::EQUIPMENT_COPROCESSOR},
    {"equipment: display", CMOS_EQUIPMENT_VIDEO, store::cmos::EQUIPMENT_DISPLAY},
    {"equipment: drive count", CMOS_EQUIPMENT_DRIVE_COUNT, store::cmos::EQUIPMENT_DRIVE_COUNT},
    {"640K base flag", CMOS_INFO_640K_BASE, store::cmos::INFO_640K_BASE},
    {"extended type nibble", CMOS_EXTENDED_TYPE_NIBBLE, store::cmos::EXTENDED_TYPE_NIBBLE},
};
// clang-format on

TEST(CmosMapAgreement, TheProgramAndTheMachineNameTheSameAddressesAndBits)
{
    for (const Pair& pair : PAIRS) EXPECT_EQ(pair.program, pair.machine) << pair.name;
}

TEST(CmosMapAgreement, TheProgramAndTheMachineSumTheSameBytes)
{
    // The program's image is a global: put it back as it was.
    const CmosImage saved_image = cmos_image;
    const uint16_t saved_sum = checksum_sum;
    // Every byte a different value, so that a range one byte off changes the sum.
    for (int a = 0; a < CMOS_IMAGE_SIZE; ++a) cmos_image.bytes[a] = uint8_t(a * 7 + 3);
    const auto byte_at = [](uint8_t address) { return cmos_image.bytes[address]; };
    const uint16_t sum = store::cmos::checksum(byte_at);
    cmos_image.bytes[CMOS_CHECKSUM_HIGH] = uint8_t(sum >> 8);
    cmos_image.bytes[CMOS_CHECKSUM_LOW] = uint8_t(sum);
    EXPECT_EQ(store::cmos::stored_checksum(byte_at), sum);
    EXPECT_EQ(checksum_differs(), 0);
    EXPECT_EQ(checksum_sum, sum);
    cmos_image.bytes[store::cmos::CHECKSUM_LAST] ^= 1;
    EXPECT_EQ(checksum_differs(), 1);
    cmos_image = saved_image;
    checksum_sum = saved_sum;
}

}  // namespace
