#include "app/cmos_bytes.h"

int checksum_differs()
{
    uint16_t sum = 0;
    for (int address = CMOS_CHECKSUM_FIRST; address <= CMOS_CHECKSUM_LAST; ++address)
        sum = uint16_t(sum + cmos_image.bytes[address]);
    checksum_sum = sum;
    uint16_t stored =
        uint16_t(cmos_image.bytes[CMOS_CHECKSUM_HIGH] << 8 | cmos_image.bytes[CMOS_CHECKSUM_LOW]);
    return sum != stored ? 1 : 0;
}

int bcd_to_int(int bcd)
{
    // Nibbles above 9 are taken at face value.
    return ((bcd >> 4) & 0x0F) * 10 + (bcd & 0x0F);
}

int int_to_bcd(int value) { return (((value / 10) << 4) | (value % 10)) & 0xFF; }
