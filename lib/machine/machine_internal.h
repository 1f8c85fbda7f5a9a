// What lib/machine's own files share about the attached PC; not for the layers above.
#pragma once
#include <cstdint>

#include "lib/machine/display_state.h"
#include "lib/machine/machine_link.h"
#include "lib/machine/machine_state.h"
#include "pc/program_side.h"

// The BIOS data area: video fields, keyboard buffer, tick count and midnight flag.
inline constexpr uint16_t BDA = 0x0040;

// The paragraph of the transfer buffer that DOS gave the program; 0 until it is asked for.
inline constexpr uint16_t& transfer_segment = machine_state.transfer_segment;

// Software interrupt `number` with `regs`; returns the registers afterwards.
inline pc::Registers issue_interrupt(int number, pc::Registers regs)
{
    attached_machine().interrupt(uint8_t(number), regs);
    return regs;
}

// Byte offset of the cell (row, col) in the video page; the product is formed from the low
// bytes of the row and of screen_cols, over 16 bits.
inline uint16_t cell_offset(int row, int col)
{
    return uint16_t((uint8_t(row) * uint8_t(screen_cols) + col) * 2);
}

// Video memory from `offset` in video_segment, through far copies: cells as character and
// attribute bytes.
inline void read_video(uint16_t offset, uint8_t* cells, int bytes)
{
    attached_machine().far_read(video_segment, offset, cells, uint16_t(bytes));
}

inline void write_video(uint16_t offset, const uint8_t* cells, int bytes)
{
    attached_machine().far_write(video_segment, offset, cells, uint16_t(bytes));
}

// The cells a screen operation gathers in its own buffer before one far copy.
inline constexpr int CELLS_PER_COPY = 128;
