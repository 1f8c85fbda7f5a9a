#include "app/field_decoding.h"

#include <cstdint>
#include <cstdio>

#include "app/cmos_bytes.h"
#include "app/cmos_map.h"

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

constexpr auto& diskette_a_texts = decoding_state.diskette_a.text;
constexpr auto& diskette_b_texts = decoding_state.diskette_b.text;
constexpr auto& video_texts = decoding_state.video.text;
constexpr auto& base_memory_texts = decoding_state.base_memory.text;
constexpr auto& extended_memory_texts = decoding_state.extended_memory.text;

}  // namespace

char* const diskette_a_choices[] = {diskette_a_texts[0], diskette_a_texts[1], diskette_a_texts[2],
                                    diskette_a_texts[3], diskette_a_texts[4], nullptr};
char* const diskette_b_choices[] = {diskette_b_texts[0], diskette_b_texts[1], diskette_b_texts[2],
                                    diskette_b_texts[3], diskette_b_texts[4], nullptr};
char* const video_choices[] = {video_texts[0], video_texts[1], video_texts[2], video_texts[3],
                               nullptr};
char* const base_memory_choices[] = {base_memory_texts[0], base_memory_texts[1],
                                     base_memory_texts[2], nullptr};
char* const extended_memory_choices[] = {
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
