// The words in which the program shows the CMOS, shared by its views and the shell tool: the
// labels of the data view's lines, the flags of the misc view, the hex dump's layout.
#pragma once

#include "app/cmos_map.h"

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

// One flag of a byte on a line of its own: the label, then the words for a set or a clear bit.
// `name` is the flag's key where the words are given as data (the shell tool's JSON).
struct FlagLine {
    int row;
    int mask;
    const char* label;
    const char* set;
    const char* clear;
    const char* name;
};

inline constexpr const char* DIAGNOSTICS_HEADING = " CMOS diagnostics:";
// clang-format off
inline constexpr FlagLine DIAGNOSTIC_LINES[] = {
    {1, 0x80, "Batteries ", "failed", "are OK", "batteries"},
    {2, 0x40, "Checksum ", "failed", "is OK", "checksum"},
    {3, 0x20, "Configuration info is ", "invalid", "OK", "configuration"},
    {4, 0x10, "Memory size info is ", "invalid", "OK", "memory_size"},
    {5, 0x08, "Fixed disk C: ", "failed initialization", "is OK", "fixed_disk_c"},
    {6, 0x04, "Time setting is ", "invalid", "OK", "time_setting"},
};
// clang-format on

inline constexpr const char* ALARM_HEADING = "Alarm and other data:";
// Hours, minutes, seconds, each read as BCD whatever the date-mode bit says.
inline constexpr const char* ALARM_TIME_FORMAT = "Alarm time is %.2d:%.2d:%.2d";
// In the order of the lines, not of the bits; bits 7 and 3 are not shown.
// clang-format off
inline constexpr FlagLine STATUS_B_LINES[] = {
    {10, 0x20, "Alarm (INT 4Ah) is ", "enabled", "disabled", "alarm_interrupt"},
    {11, 0x40, "Periodic Interrupt is ", "enabled", "disabled", "periodic_interrupt"},
    {12, 0x04, "Date mode is ", "binary", "BCD", "binary_date"},
    {13, 0x02, "Hours mode is ", "24/24", "12/24", "hours_24"},
    {14, 0x01, "Daylight savings is ", "enabled", "disabled", "daylight_savings"},
};
// clang-format on

// The panel's layout, which the shell tool's dump follows too: each row starts with the label
// of its first address, and its 16 bytes stand three columns apart in two hex digits each.
inline constexpr int DUMP_BYTES_PER_ROW = 16;
inline constexpr int DUMP_LABEL_COLUMN = 1;
inline constexpr int DUMP_FIRST_BYTE_COLUMN = 5;
inline constexpr int DUMP_BYTE_STEP = 3;
