// Everything the CMOS decoding keeps from call to call: the working copy of the CMOS, the last
// checksum sum, the describe operations' text and the setup form's choice lists and spin-field
// values, in one record with the values it has at load written beside each field. A restart in
// the same process puts it back as a whole with the program's own record (reset_app_state), so
// a field added here can never keep a value from the run before.
#pragma once
#include <cstdint>

constexpr int CMOS_IMAGE_SIZE = 64;

// Byte i holds CMOS address i.
struct CmosImage {
    uint8_t bytes[CMOS_IMAGE_SIZE];

    bool operator==(const CmosImage&) const = default;
};

constexpr int DECODED_TEXT_SIZE = 81;

// The choice lists' texts; the choice field swaps them in place, so they are writable.
struct DisketteTexts {
    char text[5][6];

    bool operator==(const DisketteTexts&) const = default;
};
struct VideoTexts {
    char text[4][14];

    bool operator==(const VideoTexts&) const = default;
};
struct BaseMemoryTexts {
    char text[3][5];

    bool operator==(const BaseMemoryTexts&) const = default;
};
struct ExtendedMemoryTexts {
    char text[32][7];

    bool operator==(const ExtendedMemoryTexts&) const = default;
};

struct DecodingState {
    CmosImage cmos_image = {};
    // The sum that the last checksum_differs computed.
    uint16_t checksum_sum = 0;
    // Every describe operation replaces this text whole.
    char decoded_text[DECODED_TEXT_SIZE] = {};

    // The setup form's choice lists in their order at load.
    DisketteTexts diskette_a = {{"None ", " 360K", "1.2M ", "720K ", "1.44M"}};
    DisketteTexts diskette_b = {{"None ", " 360K", "1.2M ", "720K ", "1.44M"}};
    VideoTexts video = {{"EGA/VGA/PGA  ", "CGA 40 Column", "CGA 80 Column", "Hercules/MDA "}};
    BaseMemoryTexts base_memory = {{"256K", "512K", "640K"}};
    // clang-format off
    ExtendedMemoryTexts extended_memory = {{
        "0     ", "384K  ", "512K  ", "1024K ", "1536K ", "2048K ", "2560K ", "3072K ",
        "3584K ", "4096K ", "4608K ", "5120K ", "5632K ", "6144K ", "6656K ", "7168K ",
        "7680K ", "8192K ", "8704K ", "9216K ", "9728K ", "10240K", "10752K", "11264K",
        "11776K", "12288K", "12800k", "13312K", "13824K", "14336K", "14848K", "15360K",
    }};
    // clang-format on

    // The setup form's spin-field values, 0-255.
    int16_t fixed_disk_c_type = 3;
    int16_t fixed_disk_d_type = 0;

    bool operator==(const DecodingState&) const = default;
};

extern DecodingState decoding_state;

inline constexpr CmosImage& cmos_image = decoding_state.cmos_image;
inline constexpr uint16_t& checksum_sum = decoding_state.checksum_sum;
inline constexpr char (&decoded_text)[DECODED_TEXT_SIZE] = decoding_state.decoded_text;
inline constexpr int16_t& fixed_disk_c_type = decoding_state.fixed_disk_c_type;
inline constexpr int16_t& fixed_disk_d_type = decoding_state.fixed_disk_d_type;
