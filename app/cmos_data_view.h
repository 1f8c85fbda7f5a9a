// The View menu's "CMOS data view": the essential settings of cmos_image in plain words, with a
// running clock of its own.
#pragma once

// The labels of the lines that the describe operations do not label themselves. Those of the
// memory and video lines are 25 characters, as long as the drive lines' own labels, so that
// every value starts in the same column.
inline constexpr const char* BASE_MEMORY_LABEL = "Base memory            - ";
inline constexpr const char* EXTENDED_MEMORY_LABEL = "Extended memory        - ";
inline constexpr const char* USABLE_EXTENDED_MEMORY_LABEL = "Usable extended memory - ";
inline constexpr const char* VIDEO_ADAPTER_LABEL = "Primary video adapter  - ";
inline constexpr const char* COPROCESSOR_LABEL = "Math coprocessor is ";
// The view's clock follows one blank after this label.
inline constexpr const char* TIME_LABEL = "Time -";
inline constexpr const char* DATE_LABEL = "Date - ";

// The window's top-left corner at (row, col); waits for a key. Returns 0 (the pull-down stays).
int show_cmos_data_view(int row, int col);
