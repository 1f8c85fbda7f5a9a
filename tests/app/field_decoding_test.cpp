#include "app/field_decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/cmos_image.h"
#include "app/start_up.h"

namespace {

// The decoders read nothing but cmos_image, so no PC is needed.
struct FieldDecodingTest : ::testing::Test {
    void SetUp() override { reset_app_state(); }
    void set(std::initializer_list<std::pair<int, int>> bytes)
    {
        for (auto [address, value] : bytes) cmos_image.bytes[address] = uint8_t(value);
    }
};

TEST_F(FieldDecodingTest, DecodedTexts)
{
    struct Case {
        const char* name;
        std::initializer_list<std::pair<int, int>> bytes;
        std::function<int()> describe;
        const char* text;
        int result;
    };
    auto diskette = [](int letter) { return [letter] { return describe_diskette_drive(letter); }; };
    auto disk = [](int letter) { return [letter] { return describe_fixed_disk(letter); }; };
    auto memory = [](int kind) { return [kind] { return describe_memory_size(kind); }; };
    // clang-format off
    const Case cases[] = {
        {"drive A takes the high nibble", {{0x10, 0x42}}, diskette('A'),
         "Diskette drive A:      - 1.44M 3.5 inch", 4},
        {"drive B takes the low nibble", {{0x10, 0x42}}, diskette('B'),
         "Diskette drive B:      - 1.2M 5.25 inch", 2},
        {"every other letter takes the low nibble", {{0x10, 0x31}}, diskette('X'),
         "Diskette drive X:      - 360K 5.25 inch", 1},
        {"diskette code 0 is none", {{0x10, 0x03}}, diskette('A'), "Diskette drive A:      - None", 0},
        {"diskette code 3", {{0x10, 0x03}}, diskette('B'), "Diskette drive B:      - 720K 3.5 inch", 3},
        {"diskette code 5 has no text", {{0x10, 0x5F}}, diskette('A'), "Diskette drive A:      - ", 5},
        {"diskette code 15 has no text", {{0x10, 0x5F}}, diskette('B'), "Diskette drive B:      - ", 15},

        {"fixed disk type 14 is its own type", {{0x12, 0xE0}}, disk('C'),
         "Fixed disk drive C:    - Type 14", 14},
        {"nibble 15 takes the extended type", {{0x12, 0xF0}, {0x19, 47}}, disk('C'),
         "Fixed disk drive C:    - Type 47", 47},
        {"extended type 0 is no drive", {{0x12, 0xF0}, {0x19, 0}}, disk('C'),
         "Fixed disk drive C:    - None", 0},
        {"extended type 255", {{0x12, 0xF0}, {0x19, 255}}, disk('C'),
         "Fixed disk drive C:    - Type 255", 255},
        {"D reads the low nibble and 1Ah", {{0x12, 0x3F}, {0x19, 0x11}, {0x1A, 0x2E}}, disk('D'),
         "Fixed disk drive D:    - Type 46", 46},
        {"C with the same bytes", {{0x12, 0x3F}, {0x19, 0x11}, {0x1A, 0x2E}}, disk('C'),
         "Fixed disk drive C:    - Type 3", 3},
        {"nibble 0 is no drive, whatever the extended byte", {{0x12, 0x00}, {0x1A, 9}}, disk('D'),
         "Fixed disk drive D:    - None", 0},

        // Meant so: the memory words are sizes and read unsigned, or a 64 MB machine's FC00h
        // would show as -1024K.
        {"base memory 280h", {{0x15, 0x80}, {0x16, 0x02}}, memory('B'), "640K", 640},
        {"extended memory 0", {{0x15, 0x80}, {0x16, 0x02}}, memory('E'), "0K", 0},
        {"FFFFh is the largest size", {{0x17, 0xFF}, {0x18, 0xFF}}, memory('E'), "65535K", 65535},
        {"a 64 MB machine's FC00h is past the signed range", {{0x17, 0x00}, {0x18, 0xFC}}, memory('E'),
         "64512K", 64512},
        {"8000h, 32 MB, is the first such word", {{0x30, 0x00}, {0x31, 0x80}}, memory('U'), "32768K", 32768},
        {"base memory is a size too", {{0x15, 0x00}, {0x16, 0xBC}}, memory('B'), "48128K", 48128},
        {"usable extended memory, low byte first", {{0x30, 0x00}, {0x31, 0x3C}}, memory('U'),
         "15360K", 15360},
        {"any other kind is usable extended memory", {{0x30, 0x00}, {0x31, 0x0E}}, memory('?'),
         "3584K", 3584},

        {"video code 0", {{0x14, 0x0F}}, describe_video_adapter, "EGA/PGA/VGA", 0},
        {"video code 1", {{0x14, 0x10}}, describe_video_adapter, "CGA 40 column mode", 1},
        {"equipment 20h: CGA 80", {{0x14, 0x20}}, describe_video_adapter, "CGA 80 column mode", 2},
        {"equipment 32h: mono", {{0x14, 0x32}}, describe_video_adapter, "MDA/Hercules mono", 3},
        {"equipment 32h: coprocessor", {{0x14, 0x32}}, describe_coprocessor, "instaled", 1},
        {"equipment 20h: no coprocessor", {{0x14, 0x20}}, describe_coprocessor, "not installed", 0},

        {"date in BCD", {{0x07, 0x31}, {0x08, 0x12}, {0x09, 0x99}}, describe_cmos_date, "31/12/99", 31},
        {"a digit above 9 converts unchecked", {{0x07, 0x1A}, {0x08, 0x01}, {0x09, 0x00}},
         describe_cmos_date, "20/01/00", 20},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set(c.bytes);
        EXPECT_EQ(c.describe(), c.result);
        EXPECT_STREQ(decoded_text, c.text);
    }
}

TEST_F(FieldDecodingTest, EveryCallReplacesTheWholeText)
{
    set({{0x10, 0x40}, {0x15, 0x80}, {0x16, 0x02}, {0x17, 0x00}, {0x18, 0x3C}});
    describe_diskette_drive('A');
    ASSERT_STREQ(decoded_text, "Diskette drive A:      - 1.44M 3.5 inch");
    describe_diskette_drive('B');
    EXPECT_STREQ(decoded_text, "Diskette drive B:      - None");
    describe_memory_size('E');
    describe_memory_size('B');
    EXPECT_STREQ(decoded_text, "640K");
}

TEST_F(FieldDecodingTest, LabelsOfAllFourDriveLinesAreTwentyFiveCharacters)
{
    for (int letter : {'A', 'B'}) {
        describe_diskette_drive(letter);
        EXPECT_EQ(std::string(decoded_text).find("- "), 23u);
    }
    for (int letter : {'C', 'D'}) {
        describe_fixed_disk(letter);
        EXPECT_EQ(std::string(decoded_text).find("- "), 23u);
    }
}

TEST(ByteDescriptions, NamedAddressesAndReservedRuns)
{
    EXPECT_STREQ(CMOS_BYTE_DESCRIPTIONS[0x00], "Seconds");
    EXPECT_STREQ(CMOS_BYTE_DESCRIPTIONS[0x0E], "Diagnostic status byte");
    EXPECT_STREQ(CMOS_BYTE_DESCRIPTIONS[0x11], "Reserved, PS/2");
    EXPECT_STREQ(CMOS_BYTE_DESCRIPTIONS[0x1A], "Extended type, D:");
    EXPECT_STREQ(CMOS_BYTE_DESCRIPTIONS[0x2E], "Checksum, high");
    EXPECT_STREQ(CMOS_BYTE_DESCRIPTIONS[0x31], "POS Expansion memory, high");
    EXPECT_STREQ(CMOS_BYTE_DESCRIPTIONS[0x33], "Info flags");
    int reserved = 0;
    size_t longest = 0;
    for (int i = 0; i < 64; ++i) {
        ASSERT_NE(CMOS_BYTE_DESCRIPTIONS[i], nullptr) << i;
        reserved += std::string(CMOS_BYTE_DESCRIPTIONS[i]) == "Reserved";
        longest = std::max(longest, std::strlen(CMOS_BYTE_DESCRIPTIONS[i]));
    }
    EXPECT_EQ(reserved, 1 + 19 + 12);  // 13h, 1Bh-2Dh, 34h-3Fh
    EXPECT_STREQ(CMOS_BYTE_DESCRIPTIONS[0x1B], "Reserved");
    EXPECT_STREQ(CMOS_BYTE_DESCRIPTIONS[0x2D], "Reserved");
    EXPECT_STREQ(CMOS_BYTE_DESCRIPTIONS[0x34], "Reserved");
    EXPECT_STREQ(CMOS_BYTE_DESCRIPTIONS[0x3F], "Reserved");
    EXPECT_EQ(longest, 26u);
}

std::string joined(char* const* list, size_t* count, size_t* width)
{
    std::string all;
    *count = 0;
    *width = std::strlen(list[0]);
    for (; list[*count] != nullptr; ++*count) {
        EXPECT_EQ(std::strlen(list[*count]), *width) << list[*count];
        all += std::string(list[*count]) + "|";
    }
    return all;
}

// The lists as at load, whatever a test before this one chose in the setup form.
using SetupChoiceLists = FieldDecodingTest;

TEST_F(SetupChoiceLists, InitialOrderAndWidth)
{
    size_t count, width;
    EXPECT_EQ(joined(diskette_a_choices, &count, &width), "None | 360K|1.2M |720K |1.44M|");
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(joined(diskette_b_choices, &count, &width), "None | 360K|1.2M |720K |1.44M|");
    EXPECT_EQ(joined(video_choices, &count, &width),
              "EGA/VGA/PGA  |CGA 40 Column|CGA 80 Column|Hercules/MDA |");
    EXPECT_EQ(width, 13u);
    EXPECT_EQ(joined(base_memory_choices, &count, &width), "256K|512K|640K|");

    joined(extended_memory_choices, &count, &width);
    EXPECT_EQ(count, 32u);
    EXPECT_EQ(width, 6u);
    EXPECT_STREQ(extended_memory_choices[0], "0     ");
    EXPECT_STREQ(extended_memory_choices[1], "384K  ");
    EXPECT_STREQ(extended_memory_choices[2], "512K  ");
    for (int i = 3; i < 32; ++i) {
        int k = 1024 + 512 * (i - 3);
        std::string expected = std::to_string(k) + (k == 12800 ? "k" : "K");
        expected.resize(6, ' ');
        EXPECT_EQ(extended_memory_choices[i], expected);
    }
}

TEST_F(SetupChoiceLists, TextsAreSeparateWritableCopies)
{
    // The choice field swaps texts in place; A's list must not drag B's along.
    std::swap(diskette_a_choices[0][0], diskette_a_choices[0][1]);
    EXPECT_STREQ(diskette_a_choices[0], "oNne ");
    EXPECT_STREQ(diskette_b_choices[0], "None ");
    std::swap(diskette_a_choices[0][0], diskette_a_choices[0][1]);
    EXPECT_EQ(fixed_disk_c_type, 3);
    EXPECT_EQ(fixed_disk_d_type, 0);
}

}  // namespace
