#pragma once
// The AT BIOS's CMOS checksum, worked out by the tests themselves rather than taken from the
// code under test: the sum of the bytes 10h-2Dh, kept high byte first at 2Eh-2Fh.
#include <cstdint>
#include <vector>

inline uint16_t cmos_checksum(const uint8_t* cmos)
{
    unsigned sum = 0;
    for (int i = 0x10; i <= 0x2D; ++i) sum += cmos[i];
    return uint16_t(sum);
}

inline void store_cmos_checksum(std::vector<uint8_t>& cmos)
{
    const uint16_t sum = cmos_checksum(cmos.data());
    cmos[0x2E] = uint8_t(sum >> 8);
    cmos[0x2F] = uint8_t(sum);
}
