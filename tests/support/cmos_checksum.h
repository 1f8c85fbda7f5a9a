#pragma once
// The AT BIOS's CMOS checksum, worked out by the tests themselves rather than taken from the
// code under test: the sum of the bytes 10h-2Dh, kept high byte first at 2Eh-2Fh. `first` is
// the address of bytes[0]: 0 for a chip's image, 0Eh for a dump of /dev/nvram.
#include <cstdint>
#include <vector>

inline uint16_t cmos_checksum(const uint8_t* bytes, int first = 0)
{
    unsigned sum = 0;
    for (int i = 0x10; i <= 0x2D; ++i) sum += bytes[i - first];
    return uint16_t(sum);
}

inline uint16_t stored_cmos_checksum(const uint8_t* bytes, int first = 0)
{
    return uint16_t(bytes[0x2E - first] << 8 | bytes[0x2F - first]);
}

// Whether the image is long enough to hold a checksum and holds the right one.
inline bool cmos_checksum_holds(const std::vector<uint8_t>& cmos, int first = 0)
{
    return cmos.size() + size_t(first) >= 0x30 &&
           stored_cmos_checksum(cmos.data(), first) == cmos_checksum(cmos.data(), first);
}

inline void store_cmos_checksum(std::vector<uint8_t>& cmos, int first = 0)
{
    const uint16_t sum = cmos_checksum(cmos.data(), first);
    cmos[size_t(0x2E - first)] = uint8_t(sum >> 8);
    cmos[size_t(0x2F - first)] = uint8_t(sum);
}
