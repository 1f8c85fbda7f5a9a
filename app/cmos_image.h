// Everything that moves the working copy of the CMOS (cmos_bytes.h) to and from the clock chip:
// port access, the first read's original, and the DOS date and time stamp.
#pragma once
#include <cstdint>

#include "app/app_state.h"
#include "app/cmos_bytes.h"
#include "app/cmos_map.h"

constexpr int CMOS_INDEX_PORT = 0x70;
constexpr int CMOS_DATA_PORT = 0x71;

constexpr const char* STATUS_ORIGINAL = "(original)";
constexpr const char* STATUS_CHANGED = " (changed)";

// The image as the process's first read found it (original_image), whether the first read is
// still to come (first_read) and whether cmos_image still holds what the chip held
// (image_status, STATUS_ORIGINAL or STATUS_CHANGED): app_state.h.

int read_cmos_byte(int index);
void write_cmos_byte(int index, int value);

// Reads 00h-3Eh into cmos_image, takes original_image on the first call, redraws the dump.
void read_cmos_into_image();
// Repairs cmos_image's checksum (only when source is cmos_image), stamps the DOS date and time
// into source, writes 00h-3Eh of source to the chip and redraws the dump.
void write_image_to_cmos(CmosImage* source);

// DOS date into 06h-09h (the day of the week as the chip counts it, 1 = Sunday, where DOS says
// 0) and its century into 32h, DOS time into 00h/02h/04h, in the form the destination's
// register B selects (BCD or binary, 24- or 12-hour with PM in bit 7).
void store_dos_date(CmosImage* destination);
void store_dos_time(CmosImage* destination);
