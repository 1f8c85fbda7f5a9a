#pragma once
// The cells of the disk views that the machine's own answers fill in: the fixed-disk tables at
// INT 41h and 46h, DOS's device parameters of C: and D:, the BIOS's INT 13h 08h. Where the
// Linux build shows one of those views, these are what DOSBox's answers (as the harness
// recorded them) make of its cells; every other cell is the Linux build's.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dos/dosbox_run.h"
#include "support/harness.h"

namespace dos_test {

struct ExpectedCell {
    uint16_t cell = 0;  // character, attribute << 8
    std::string why;    // what of the machine's answers it shows
};

// By cell index (row * 80 + column). A view that the answers would draw otherwise than this
// comparison knows adds a line to `faults`.
std::map<int, ExpectedCell> disk_answer_cells(const scenario::Report& linux_screen, const MachineAnswers& machine,
                                              const std::vector<uint8_t>& image,
                                              std::vector<std::string>& faults);

}  // namespace dos_test
