#pragma once
// Linux's /dev/nvram holds the CMOS bytes of addresses 0Eh-7Fh, 114 of them, offset 0 being
// address 0Eh; a dump of it (cat /dev/nvram > FILE) has the same layout. Both are CMOS images
// here: read into a 128-byte chip image with each byte at its address, where the clock and
// status registers 00h-0Dh are unknown, and written back in their own layout.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace store {

inline constexpr size_t NVRAM_SIZE = 114;
inline constexpr uint8_t NVRAM_FIRST_ADDRESS = 0x0E;
inline constexpr size_t NVRAM_CHIP_SIZE = 128;

// The addresses an image does not hold, one bit each for 00h-0Dh (bit n = address n): only the
// clock and status registers are ever missing.
using UnknownBytes = uint16_t;
inline constexpr UnknownBytes NVRAM_UNKNOWN = 0x3FFF;

inline bool is_unknown(UnknownBytes unknown, size_t address) {
    return address < size_t(std::numeric_limits<UnknownBytes>::digits) && (unknown >> address & 1) != 0;
}

// The 128-byte chip image of 114 bytes of the device's layout. The unknown registers hold
// what a PC's chip holds after POST (the clock at zero, A 26h, B 02h, D 80h), so that code
// which reads them anyway finds a running chip in BCD and 24 hours.
std::vector<uint8_t> chip_from_nvram(const std::vector<uint8_t>& nvram);
// The 114 bytes of 0Eh-7Fh of a chip image of at least 128 bytes.
std::vector<uint8_t> nvram_from_chip(const std::vector<uint8_t>& chip);

// The kernel's nvmem file of the RTC (rtc-cmos: /sys/bus/nvmem/devices/cmos_nvram0/nvmem) holds
// 0Eh-FFh, 242 bytes, offset 0 being 0Eh; on a chip of 128 bytes 80h-FFh read FFh. It and its
// dumps are read into a 256-byte chip image, 00h-0Dh unknown as for /dev/nvram.
inline constexpr size_t NVMEM_SIZE = 242;
inline constexpr size_t NVMEM_CHIP_SIZE = 256;
std::vector<uint8_t> chip_from_nvmem(const std::vector<uint8_t>& nvmem);
std::vector<uint8_t> nvmem_from_chip(const std::vector<uint8_t>& chip);
// Whether 80h-FFh of a 256-byte chip image all read FFh: what a chip of 128 bytes answers there.
bool upper_half_unbacked(const std::vector<uint8_t>& chip);

// "00h-0Dh" or "0Ah-0Dh, 01h": the unknown addresses as ranges, for messages.
std::string unknown_ranges(UnknownBytes unknown);

}  // namespace store
