// The working copy of the CMOS and the rules of its bytes that need no chip: the checksum and
// BCD. The image's travels to and from the chip are in cmos_image.h.
#pragma once
#include <cstdint>

#include "app/cmos_map.h"
#include "app/decoding_state.h"

// CmosImage, cmos_image and checksum_sum: decoding_state.h.

// 1 if the sum of 10h-2Dh of cmos_image differs from its stored checksum, else 0.
int checksum_differs();

int bcd_to_int(int bcd);
int int_to_bcd(int value);
