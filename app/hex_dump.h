// The panel at the bottom of the screen that always shows the 64 bytes of the CmosImage.
#pragma once

// The panel's layout, which the shell tool's dump follows too: each row starts with the label
// of its first address, and its 16 bytes stand three columns apart in two hex digits each.
inline constexpr int DUMP_BYTES_PER_ROW = 16;
inline constexpr int DUMP_LABEL_COLUMN = 1;
inline constexpr int DUMP_FIRST_BYTE_COLUMN = 5;
inline constexpr int DUMP_BYTE_STEP = 3;

// Redraws frame, title, row labels and all 64 bytes into dump_window. Leaves dump_window the
// current window: a caller that goes on writing into its own window selects it again.
void show_hex_dump();
