#include "store/nvram_layout.h"

#include <algorithm>
#include <cstdio>

#include "store/cmos_registers.h"

namespace store {

namespace {

// A chip of `size` bytes holding a dump's bytes from 0Eh on; 00h-0Dh, which no dump holds, are a
// fresh chip's registers, and bytes the dump does not reach are `fill`.
std::vector<uint8_t> chip_from_dump(const std::vector<uint8_t>& dump, size_t size, uint8_t fill) {
    std::vector<uint8_t> chip(size, fill);
    std::fill_n(chip.begin(), NVRAM_FIRST_ADDRESS, uint8_t(0));
    chip[cmos::STATUS_A] = cmos::A_AT_RATE;
    chip[cmos::STATUS_B] = cmos::B_24_HOUR;
    chip[cmos::STATUS_D] = cmos::D_VALID;
    std::copy_n(dump.begin(), std::min(dump.size(), size - NVRAM_FIRST_ADDRESS), chip.begin() + NVRAM_FIRST_ADDRESS);
    return chip;
}

}  // namespace

std::vector<uint8_t> chip_from_nvram(const std::vector<uint8_t>& nvram) {
    return chip_from_dump(nvram, NVRAM_CHIP_SIZE, 0);
}

std::vector<uint8_t> nvram_from_chip(const std::vector<uint8_t>& chip) {
    return std::vector<uint8_t>(chip.begin() + NVRAM_FIRST_ADDRESS, chip.begin() + NVRAM_CHIP_SIZE);
}

std::vector<uint8_t> chip_from_nvmem(const std::vector<uint8_t>& nvmem) {
    return chip_from_dump(nvmem, NVMEM_CHIP_SIZE, 0xFF);
}

std::vector<uint8_t> nvmem_from_chip(const std::vector<uint8_t>& chip) {
    return std::vector<uint8_t>(chip.begin() + NVRAM_FIRST_ADDRESS, chip.begin() + NVMEM_CHIP_SIZE);
}

bool upper_half_unbacked(const std::vector<uint8_t>& chip) {
    return chip.size() == NVMEM_CHIP_SIZE &&
           std::all_of(chip.begin() + NVRAM_CHIP_SIZE, chip.end(), [](uint8_t b) { return b == 0xFF; });
}

std::string unknown_ranges(UnknownBytes unknown) {
    std::string text;
    for (size_t first = 0; first < 16; ++first) {
        if (!is_unknown(unknown, first)) continue;
        size_t last = first;
        while (is_unknown(unknown, last + 1)) ++last;
        char range[16];
        if (last == first) std::snprintf(range, sizeof range, "%.2Xh", unsigned(first));
        else std::snprintf(range, sizeof range, "%.2Xh-%.2Xh", unsigned(first), unsigned(last));
        text += (text.empty() ? "" : ", ") + std::string(range);
        first = last;
    }
    return text;
}

}  // namespace store
