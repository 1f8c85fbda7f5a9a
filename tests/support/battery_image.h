#pragma once
// The battery image a test starts from: a chip whose status registers are as an AT's BIOS
// leaves them (A 26h, B as given, 24-hour BCD by default; D 80h, the battery good) and every
// other byte zero, for the test to fill in what it is about.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/cmos_checksum.h"

inline std::vector<uint8_t> blank_battery(size_t size = 64, uint8_t register_b = 0x02)
{
    std::vector<uint8_t> b(size, 0);
    b[0x0A] = 0x26;
    b[0x0B] = register_b;
    b[0x0D] = 0x80;
    return b;
}
