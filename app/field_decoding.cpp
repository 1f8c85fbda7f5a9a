#include "app/field_decoding.h"

#include <cstdint>
#include <cstdio>

#include "app/cmos_bytes.h"
#include "app/cmos_map.h"

char decoded_text[DECODED_TEXT_SIZE];

// clang-format off
const char* const CMOS_BYTE_DESCRIPTIONS[64] = {
    "Seconds",                    // 00h
    "Alarm seconds",
    "Minutes",
    "Alarm minutes",
    "Hours",
    "Alarm hours",
    "Day of week",
    "Date of month",
    "Month",
    "Year",
    "Status register A",
    "Status register B",
    "Status register C",
    "Status register D",
    "Diagnostic status byte",
    "Shutdown status byte",
    "Diskette types, A: & B:",    // 10h
    "Reserved, PS/2",
    "Fixed disk types, C: & D:",
    "Reserved",
    "Equipment byte",
    "Base memory, low",
    "Base memory, high",
    "Expansion memory, low",
    "Expansion memory, high",
    "Extended type, C:",
    "Extended type, D:",
    "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",                     // 1Bh-1Fh
    "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",         // 20h-25h
    "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",         // 26h-2Bh
    "Reserved", "Reserved",                                                         // 2Ch-2Dh
    "Checksum, high",
    "Checksum, low",
    "POS Expansion memory, low",  // 30h
    "POS Expansion memory, high",
    "Date century byte",
    "Info flags",
    "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",         // 34h-39h
    "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",         // 3Ah-3Fh
};
// clang-format on

namespace {

// Codes 5-15 have no text: the line ends after its label.
constexpr const char* DISKETTE_TEXTS[16] = {
    "None",
    "360K 5.25 inch",
    "1.2M 5.25 inch",
    "720K 3.5 inch",
    "1.44M 3.5 inch",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};

constexpr const char* VIDEO_TEXTS[4] = {
    "EGA/PGA/VGA",
    "CGA 40 column mode",
    "CGA 80 column mode",
    "MDA/Hercules mono",
};

int image_byte(int address) { return cmos_image.bytes[address]; }

int image_word(int address) { return image_byte(address) | (image_byte(address + 1) << 8); }

// The choice lists' texts; the field swaps them in place, so they are writable copies of the
// lists as loaded, which reset_choice_lists copies again.
struct DisketteTexts {
    char text[5][6];
};
struct VideoTexts {
    char text[4][14];
};
struct BaseMemoryTexts {
    char text[3][5];
};
struct ExtendedMemoryTexts {
    char text[32][7];
};
constexpr DisketteTexts DISKETTE_CHOICES_AT_LOAD = {{"None ", " 360K", "1.2M ", "720K ", "1.44M"}};
constexpr VideoTexts VIDEO_CHOICES_AT_LOAD = {
    {"EGA/VGA/PGA  ", "CGA 40 Column", "CGA 80 Column", "Hercules/MDA "}};
constexpr BaseMemoryTexts BASE_MEMORY_CHOICES_AT_LOAD = {{"256K", "512K", "640K"}};
// clang-format off
constexpr ExtendedMemoryTexts EXTENDED_MEMORY_CHOICES_AT_LOAD = {{
    "0     ", "384K  ", "512K  ", "1024K ", "1536K ", "2048K ", "2560K ", "3072K ",
    "3584K ", "4096K ", "4608K ", "5120K ", "5632K ", "6144K ", "6656K ", "7168K ",
    "7680K ", "8192K ", "8704K ", "9216K ", "9728K ", "10240K", "10752K", "11264K",
    "11776K", "12288K", "12800k", "13312K", "13824K", "14336K", "14848K", "15360K",
}};
// clang-format on

DisketteTexts diskette_a = DISKETTE_CHOICES_AT_LOAD;
DisketteTexts diskette_b = DISKETTE_CHOICES_AT_LOAD;
VideoTexts video = VIDEO_CHOICES_AT_LOAD;
BaseMemoryTexts base_memory = BASE_MEMORY_CHOICES_AT_LOAD;
ExtendedMemoryTexts extended_memory = EXTENDED_MEMORY_CHOICES_AT_LOAD;
auto& diskette_a_texts = diskette_a.text;
auto& diskette_b_texts = diskette_b.text;
auto& video_texts = video.text;
auto& base_memory_texts = base_memory.text;
auto& extended_memory_texts = extended_memory.text;

}  // namespace

char* diskette_a_choices[] = {diskette_a_texts[0], diskette_a_texts[1], diskette_a_texts[2],
                              diskette_a_texts[3], diskette_a_texts[4], nullptr};
char* diskette_b_choices[] = {diskette_b_texts[0], diskette_b_texts[1], diskette_b_texts[2],
                              diskette_b_texts[3], diskette_b_texts[4], nullptr};
char* video_choices[] = {video_texts[0], video_texts[1], video_texts[2], video_texts[3], nullptr};
char* base_memory_choices[] = {base_memory_texts[0], base_memory_texts[1], base_memory_texts[2],
                               nullptr};
char* extended_memory_choices[] = {
    extended_memory_texts[0],  extended_memory_texts[1],  extended_memory_texts[2],
    extended_memory_texts[3],  extended_memory_texts[4],  extended_memory_texts[5],
    extended_memory_texts[6],  extended_memory_texts[7],  extended_memory_texts[8],
    extended_memory_texts[9],  extended_memory_texts[10], extended_memory_texts[11],
    extended_memory_texts[12], extended_memory_texts[13], extended_memory_texts[14],
    extended_memory_texts[15], extended_memory_texts[16], extended_memory_texts[17],
    extended_memory_texts[18], extended_memory_texts[19], extended_memory_texts[20],
    extended_memory_texts[21], extended_memory_texts[22], extended_memory_texts[23],
    extended_memory_texts[24], extended_memory_texts[25], extended_memory_texts[26],
    extended_memory_texts[27], extended_memory_texts[28], extended_memory_texts[29],
    extended_memory_texts[30], extended_memory_texts[31], nullptr,
};

int16_t fixed_disk_c_type = 3;
int16_t fixed_disk_d_type = 0;

void reset_choice_lists()
{
    diskette_a = DISKETTE_CHOICES_AT_LOAD;
    diskette_b = DISKETTE_CHOICES_AT_LOAD;
    video = VIDEO_CHOICES_AT_LOAD;
    base_memory = BASE_MEMORY_CHOICES_AT_LOAD;
    extended_memory = EXTENDED_MEMORY_CHOICES_AT_LOAD;
    fixed_disk_c_type = 3;
    fixed_disk_d_type = 0;
}

int describe_diskette_drive(int letter)
{
    int types = image_byte(CMOS_DISKETTE_TYPES);
    int code = letter == 'A' ? types >> 4 : types & 0x0F;
    snprintf(decoded_text, sizeof decoded_text, "Diskette drive %c:      - %s", letter,
             DISKETTE_TEXTS[code]);
    return code;
}

int describe_fixed_disk(int letter)
{
    int types = image_byte(CMOS_FIXED_DISK_TYPES);
    int type = 0;
    if (letter == 'C') {
        type = types >> 4;
        if (type == 15)
            type = image_byte(CMOS_EXTENDED_TYPE_C);
    } else {
        type = types & 0x0F;
        if (type == 15)
            type = image_byte(CMOS_EXTENDED_TYPE_D);
    }
    int used = snprintf(decoded_text, sizeof decoded_text, "Fixed disk drive %c:    - ", letter);
    if (type == 0)
        snprintf(decoded_text + used, sizeof decoded_text - used, "None");
    else
        snprintf(decoded_text + used, sizeof decoded_text - used, "Type %d", type);
    return type;
}

int describe_memory_size(int kind)
{
    int address = kind == 'B'   ? CMOS_BASE_MEMORY
                  : kind == 'E' ? CMOS_EXTENDED_MEMORY
                                : CMOS_USABLE_EXTENDED_MEMORY;
    // The words are sizes in K: every machine of 32 MB or more has one of 8000h or above.
    unsigned size = unsigned(image_word(address));
    snprintf(decoded_text, sizeof decoded_text, "%uK", size);
    return int(size);
}

int describe_video_adapter()
{
    int code = (image_byte(CMOS_EQUIPMENT) >> 4) & 0x03;
    snprintf(decoded_text, sizeof decoded_text, "%s", VIDEO_TEXTS[code]);
    return code;
}

int describe_coprocessor()
{
    int installed = (image_byte(CMOS_EQUIPMENT) & CMOS_EQUIPMENT_COPROCESSOR) != 0;
    snprintf(decoded_text, sizeof decoded_text, "%s", installed ? "instaled" : "not installed");
    return installed;
}

int describe_cmos_date()
{
    int day = bcd_to_int(image_byte(CMOS_DAY_OF_MONTH));
    snprintf(decoded_text, sizeof decoded_text, "%.2d/%.2d/%.2d", day,
             bcd_to_int(image_byte(CMOS_MONTH)), bcd_to_int(image_byte(CMOS_YEAR)));
    return day;
}
