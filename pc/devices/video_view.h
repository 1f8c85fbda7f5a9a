#pragma once
#include <cstdint>
#include <vector>

namespace pc {

// What the display shows, read from the adapter's registers and the BIOS data area.
struct VideoView {
    uint8_t mode = 3;
    bool monochrome = false;  // MDA/Hercules attributes (mode 7)
    int rows = 25, cols = 80;
    std::vector<uint16_t> cells;  // rows * cols cells: character low byte, attribute high byte
    int cursor_row = 0, cursor_col = 0;
    uint8_t cursor_start = 6, cursor_end = 7;
    bool cursor_visible = true;  // false when start line bit 5 is set or the cursor is off screen
    bool text_mode = true;
    // Moves whenever `cells` or the geometry change; 0: unknown (compare every cell).
    uint64_t cells_generation = 0;
    // By row, the cells_generation at which its cells last changed: a reader that saw one
    // generation need not look at the rows that have not changed since.
    std::vector<uint64_t> row_generation;
};

}  // namespace pc
