// The View menu's "CMOS misc. data": the diagnostic byte, the alarm time and the flags of status
// register B, as cmos_image holds them.
#pragma once

#include "app/cmos_map.h"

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

// The window's top-left corner at (row, col); waits for a key. Returns 0 (the pull-down stays).
int show_cmos_misc_view(int row, int col);
