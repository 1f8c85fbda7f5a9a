// The working copy of the clock chip's CMOS RAM and everything that moves it to and from the
// chip: port access, the checksum rule, BCD conversions and the DOS date and time stamp.
#pragma once
#include <cstdint>

#include "app/cmos_map.h"

constexpr int CMOS_IMAGE_SIZE = 64;

// Byte i holds CMOS address i.
struct CmosImage {
    uint8_t bytes[CMOS_IMAGE_SIZE];
};

constexpr int CMOS_INDEX_PORT = 0x70;
constexpr int CMOS_DATA_PORT = 0x71;

constexpr int IMAGE_STATUS_SIZE = 11;
constexpr const char* STATUS_ORIGINAL = "(original)";
constexpr const char* STATUS_CHANGED = " (changed)";

extern CmosImage cmos_image;
// The image as the process's first read found it.
extern CmosImage original_image;
// Set at load; the first read clears it after taking original_image.
extern int first_read;
// "(original)" or " (changed)": whether cmos_image still holds what the chip held.
extern char image_status[IMAGE_STATUS_SIZE];
// The sum that the last checksum_differs computed.
extern uint16_t checksum_sum;

int read_cmos_byte(int index);
void write_cmos_byte(int index, int value);

// Reads 00h-3Eh into cmos_image, takes original_image on the first call, redraws the dump.
void read_cmos_into_image();
// Repairs cmos_image's checksum (only when source is cmos_image), stamps the DOS date and time
// into source, writes 00h-3Eh of source to the chip and redraws the dump.
void write_image_to_cmos(CmosImage* source);

// 1 if the sum of 10h-2Dh of cmos_image differs from its stored checksum, else 0.
int checksum_differs();

int bcd_to_int(int bcd);
int int_to_bcd(int value);

// DOS date into 06h-09h (day of week 0 = Sunday, unconverted) and its century into 32h, DOS
// time into 00h/02h/04h, in the form the destination's register B selects (BCD or binary, 24- or
// 12-hour with PM in bit 7).
void store_dos_date(CmosImage* destination);
void store_dos_time(CmosImage* destination);
