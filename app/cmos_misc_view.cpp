#include "app/cmos_misc_view.h"

#include "app/cmos_image.h"
#include "app/colour_scheme.h"
#include "app/shadowed_window.h"
#include "lib/machine/keyboard.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {


void print_flag_line(const FlagLine& line, int value)
{
    set_window_cursor(line.row, 2);
    print_here(line.label);
    print_here((value & line.mask) != 0 ? line.set : line.clear);
}

}  // namespace

int show_cmos_misc_view(int row, int col)
{
    WindowRecord* view = open_shadowed_window(row, col, row + 16, col + 37);
    if (view == nullptr)
        return 0;
    print_title(5, colour_scheme.bar_attr, "CMOS data %s", image_status);

    print_here_attr(colour_scheme.emphasis_attr, DIAGNOSTICS_HEADING);
    for (const FlagLine& line : DIAGNOSTIC_LINES)
        print_flag_line(line, cmos_image.bytes[CMOS_DIAGNOSTIC_STATUS]);

    print_at_attr(8, 1, colour_scheme.emphasis_attr, ALARM_HEADING);
    printf_at(9, 2, ALARM_TIME_FORMAT, bcd_to_int(cmos_image.bytes[CMOS_ALARM_HOURS]),
              bcd_to_int(cmos_image.bytes[CMOS_ALARM_MINUTES]),
              bcd_to_int(cmos_image.bytes[CMOS_ALARM_SECONDS]));
    for (const FlagLine& line : STATUS_B_LINES)
        print_flag_line(line, cmos_image.bytes[CMOS_STATUS_B]);

    wait_any_key();
    close_window(view);
    return 0;
}
