// The bytes that accepting the setup form rebuilds from its choices.
#include "app/setup_form.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/field_decoding.h"
#include "app_fixture.h"

namespace {

// Makes `text` the list's current choice, as leaving a choice field with it shown does.
void choose(char* const* list, const char* text)
{
    for (int i = 0; list[i] != nullptr; ++i) {
        if (std::strcmp(list[i], text) == 0) {
            mem_swap(list[0], list[i], text_length(text));
            return;
        }
    }
    FAIL() << "no choice \"" << text << "\"";
}

struct Choices {
    const char* a;
    const char* b;
    int c;
    int d;
    const char* base;
    const char* extended;
    const char* video;
};

constexpr Choices STARTING = {"None ", "None ", 3, 0, "256K", "0     ", "EGA/VGA/PGA  "};

struct Expected {
    uint8_t diskettes;    // 10h
    uint8_t fixed_disks;  // 12h
    uint8_t equipment;    // 14h
    uint16_t base;        // 15h-16h
    uint16_t extended;    // 17h-18h and 30h-31h
    uint8_t type_c;       // 19h
    uint8_t type_d;       // 1Ah
    bool base_640k;       // 33h bit 7
};

struct Case {
    const char* name;
    Choices choices;
    uint8_t equipment_before;
    Expected expected;
};

// Meant so: bit 0 and bits 6-7 of 14h come from both diskette nibbles, since the BIOS counts
// the drives from the equipment byte alone (bit 0: any drive at all, bits 6-7: how many less
// one): a B: without an A: is still one drive, and an A: alone is no second one.
// clang-format off
const Case CASES[] = {
    {"the starting values keep only equipment bits 2 and 3 and the detected coprocessor",
     STARTING, 0x4F, {0x00, 0x30, 0x0E, 256, 0, 3, 0, false}},
    {"a 1.44M drive A and a 360K drive B set both drive bits",
     {"1.44M", " 360K", 3, 0, "256K", "0     ", "EGA/VGA/PGA  "}, 0x00,
     {0x41, 0x30, 0x43, 256, 0, 3, 0, false}},
    {"no drive A but a 1.44M drive B is one drive: bit 0 set, drive count bits 00",
     {"None ", "1.44M", 3, 0, "256K", "0     ", "EGA/VGA/PGA  "}, 0xC0,
     {0x04, 0x30, 0x03, 256, 0, 3, 0, false}},
    {"a 720K drive A alone clears the two-drive bit",
     {"720K ", "None ", 3, 0, "256K", "0     ", "EGA/VGA/PGA  "}, 0xC0,
     {0x30, 0x30, 0x03, 256, 0, 3, 0, false}},
    {"types from 15 on give nibble 15 and stand in the extended type bytes",
     {"None ", "None ", 47, 200, "256K", "0     ", "EGA/VGA/PGA  "}, 0x00,
     {0x00, 0xFF, 0x02, 256, 0, 47, 200, false}},
    {"types below 15 go into the nibbles and the extended type bytes as well",
     {"None ", "None ", 14, 1, "256K", "0     ", "EGA/VGA/PGA  "}, 0x00,
     {0x00, 0xE1, 0x02, 256, 0, 14, 1, false}},
    {"type 0 on both drives clears all three bytes",
     {"None ", "None ", 0, 0, "256K", "0     ", "EGA/VGA/PGA  "}, 0x00,
     {0x00, 0x00, 0x02, 256, 0, 0, 0, false}},
    {"640K base memory sets the info flag",
     {"None ", "None ", 3, 0, "640K", "0     ", "EGA/VGA/PGA  "}, 0x00,
     {0x00, 0x30, 0x02, 640, 0, 3, 0, true}},
    {"512K base memory clears it",
     {"None ", "None ", 3, 0, "512K", "0     ", "EGA/VGA/PGA  "}, 0x00,
     {0x00, 0x30, 0x02, 512, 0, 3, 0, false}},
    {"12800k with its small k is read as 12800",
     {"None ", "None ", 3, 0, "256K", "12800k", "EGA/VGA/PGA  "}, 0x00,
     {0x00, 0x30, 0x02, 256, 12800, 3, 0, false}},
    {"384K of extended memory",
     {"None ", "None ", 3, 0, "256K", "384K  ", "EGA/VGA/PGA  "}, 0x00,
     {0x00, 0x30, 0x02, 256, 384, 3, 0, false}},
    {"CGA 40 columns is video code 1",
     {"None ", "None ", 3, 0, "256K", "0     ", "CGA 40 Column"}, 0x30,
     {0x00, 0x30, 0x12, 256, 0, 3, 0, false}},
    {"CGA 80 columns is video code 2",
     {"None ", "None ", 3, 0, "256K", "0     ", "CGA 80 Column"}, 0x10,
     {0x00, 0x30, 0x22, 256, 0, 3, 0, false}},
    {"Hercules/MDA is video code 3, and a full byte keeps bits 2 and 3",
     {"None ", "None ", 3, 0, "256K", "0     ", "Hercules/MDA "}, 0xFF,
     {0x00, 0x30, 0x3E, 256, 0, 3, 0, false}},
};
// clang-format on

class FormAccept : public AppTest {
protected:
    void SetUp() override
    {
        start_machine();
        for (char* const* list : LISTS) saved_.push_back(texts_of(list));
    }
    // The lists go back to the order they had, not only to their starting first entries, so
    // that tests of the lists' order may run after these.
    void TearDown() override
    {
        for (size_t i = 0; i < LISTS.size(); ++i) {
            for (size_t j = 0; j < saved_[i].size(); ++j)
                mem_move(LISTS[i][j], saved_[i][j].c_str(), saved_[i][j].size());
        }
        fixed_disk_c_type = STARTING.c;
        fixed_disk_d_type = STARTING.d;
        AppTest::TearDown();
    }
    void apply(const Choices& c)
    {
        choose(diskette_a_choices, c.a);
        choose(diskette_b_choices, c.b);
        fixed_disk_c_type = c.c;
        fixed_disk_d_type = c.d;
        choose(base_memory_choices, c.base);
        choose(extended_memory_choices, c.extended);
        choose(video_choices, c.video);
    }

private:
    static std::vector<std::string> texts_of(char* const* list)
    {
        std::vector<std::string> texts;
        for (int i = 0; list[i] != nullptr; ++i) texts.emplace_back(list[i]);
        return texts;
    }
    const std::array<char* const*, 5> LISTS = {diskette_a_choices, diskette_b_choices, base_memory_choices,
                                               extended_memory_choices, video_choices};
    std::vector<std::vector<std::string>> saved_;
};

bool rebuilt(int address)
{
    return address == 0x10 || address == 0x12 || (address >= 0x14 && address <= 0x1A) || address == 0x30 ||
           address == 0x31 || address == 0x33;
}

TEST_F(FormAccept, EachChoiceGivesItsBytesAndLeavesTheRestAlone)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < CMOS_IMAGE_SIZE; ++i) cmos_image.bytes[i] = uint8_t(0xA5 ^ i);
        cmos_image.bytes[0x14] = c.equipment_before;
        // Bit 7 the opposite of what is expected, the other bits set, so both ways show.
        cmos_image.bytes[0x33] = c.expected.base_640k ? 0x7F : 0xFF;
        CmosImage before = cmos_image;
        apply(c.choices);

        store_setup_choices();

        const uint8_t* b = cmos_image.bytes;
        const Expected& e = c.expected;
        EXPECT_EQ(b[0x10], e.diskettes);
        EXPECT_EQ(b[0x12], e.fixed_disks);
        EXPECT_EQ(b[0x14], e.equipment);
        EXPECT_EQ(b[0x15] | b[0x16] << 8, e.base);
        EXPECT_EQ(b[0x17] | b[0x18] << 8, e.extended);
        EXPECT_EQ(b[0x30] | b[0x31] << 8, e.extended);
        EXPECT_EQ(b[0x19], e.type_c);
        EXPECT_EQ(b[0x1A], e.type_d);
        EXPECT_EQ(b[0x33], e.base_640k ? 0xFF : 0x7F) << "only bit 7 of 33h changes";
        for (int i = 0; i < CMOS_IMAGE_SIZE; ++i) {
            if (!rebuilt(i)) {
                EXPECT_EQ(b[i], before.bytes[i]) << "address " << i;
            }
        }
    }
}

}  // namespace
