// What each CMOS byte means to ZELTIR: the one-line description of every address, the decoding
// of the configuration bytes into display texts, and the choice lists and working values from
// which the setup form rebuilds those bytes. Everything here reads cmos_image, never the chip.
#pragma once

#include <cstdint>

#include "app/decoding_state.h"

// Every describe operation replaces decoded_text (decoding_state.h) whole; print it before the
// next call.

// One text per CMOS address, in address order (the longest has 26 characters).
extern const char* const CMOS_BYTE_DESCRIPTIONS[64];

// "Diskette drive A:      - " plus the drive's type text; 'A' reads the high nibble of 10h,
// any other letter the low nibble. Returns the nibble.
int describe_diskette_drive(int letter);
// "Fixed disk drive C:    - " plus "None" or "Type n"; 'C' reads the high nibble of 12h (19h
// when it is 15), any other letter the low nibble (1Ah). Returns the type, 0 = none.
int describe_fixed_disk(int letter);
// "%uK" of base ('B'), extended ('E') or usable extended (any other letter) memory, the word
// an unsigned size of 0 to 65535K. Returns that value.
int describe_memory_size(int kind);
// The primary video adapter of equipment bits 4-5; returns the code 0-3.
int describe_video_adapter();
// "instaled" or "not installed" from equipment bit 1; returns the bit.
int describe_coprocessor();
// "dd/mm/yy" from 07h-09h, each converted from BCD; returns the day.
int describe_cmos_date();

// The setup form's choice lists: writable texts of one width each, ended by a null pointer. The
// choice field swaps the chosen text into the first entry, so they keep their order from one use
// of the form to the next and are never filled from the image.
extern char* const diskette_a_choices[];
extern char* const diskette_b_choices[];
extern char* const video_choices[];
extern char* const base_memory_choices[];
extern char* const extended_memory_choices[];

// The setup form's spin-field values, fixed_disk_c_type and fixed_disk_d_type, 0-255:
// decoding_state.h.
