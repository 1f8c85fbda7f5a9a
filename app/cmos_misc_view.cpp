#include "app/cmos_misc_view.h"

#include "app/cmos_image.h"
#include "app/colour_scheme.h"
#include "lib/machine/keyboard.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

constexpr int VIEW_FLAGS = WF_FRAME | WF_SHADOW | WF_SHADOW_ATTR;

constexpr int ALARM_SECONDS = 0x01;
constexpr int ALARM_MINUTES = 0x03;
constexpr int ALARM_HOURS = 0x05;
constexpr int STATUS_B = 0x0B;
constexpr int DIAGNOSTIC_STATUS = 0x0E;

struct FlagLine {
    int row;
    int mask;
    const char* label;
    const char* set;
    const char* clear;
};

constexpr FlagLine DIAGNOSTIC_LINES[] = {
    {1, 0x80, "Batteries ", "failed", "are OK"},
    {2, 0x40, "Checksum ", "failed", "is OK"},
    {3, 0x20, "Configuration info is ", "invalid", "OK"},
    {4, 0x10, "Memory size info is ", "invalid", "OK"},
    {5, 0x08, "Fixed disk C: ", "failed initialization", "is OK"},
    {6, 0x04, "Time setting is ", "invalid", "OK"},
};

constexpr FlagLine STATUS_B_LINES[] = {
    {10, 0x20, "Alarm (INT 4Ah) is ", "enabled", "disabled"},
    {11, 0x40, "Periodic Interrupt is ", "enabled", "disabled"},
    {12, 0x04, "Date mode is ", "binary", "BCD"},
    {13, 0x02, "Hours mode is ", "24/24", "12/24"},
    {14, 0x01, "Daylight savings is ", "enabled", "disabled"},
};

void print_flag_line(const FlagLine& line, int value)
{
    set_window_cursor(line.row, 2);
    print_here(line.label);
    print_here((value & line.mask) != 0 ? line.set : line.clear);
}

}  // namespace

int show_cmos_misc_view(int row, int col)
{
    WindowRecord* view = open_window(row, col, row + 16, col + 37, colour_scheme.window_attr,
                                     colour_scheme.window_attr, colour_scheme.shadow_attr,
                                     VIEW_FLAGS);
    if (view == nullptr)
        return 0;
    print_title(5, colour_scheme.bar_attr, "CMOS data %s", image_status);

    print_here_attr(colour_scheme.emphasis_attr, " CMOS diagnostics:");
    for (const FlagLine& line : DIAGNOSTIC_LINES)
        print_flag_line(line, cmos_image.bytes[DIAGNOSTIC_STATUS]);

    print_at_attr(8, 1, colour_scheme.emphasis_attr, "Alarm and other data:");
    // The alarm bytes are read as BCD whatever the date-mode bit says.
    printf_at(9, 2, "Alarm time is %.2d:%.2d:%.2d", bcd_to_int(cmos_image.bytes[ALARM_HOURS]),
              bcd_to_int(cmos_image.bytes[ALARM_MINUTES]),
              bcd_to_int(cmos_image.bytes[ALARM_SECONDS]));
    for (const FlagLine& line : STATUS_B_LINES)
        print_flag_line(line, cmos_image.bytes[STATUS_B]);

    wait_any_key();
    close_window(view);
    return 0;
}
