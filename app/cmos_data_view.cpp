#include "app/cmos_data_view.h"

#include "app/cmos_image.h"
#include "app/colour_scheme.h"
#include "app/field_decoding.h"
#include "app/shadowed_window.h"
#include "app/start_up.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/screen_clock.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {


void print_labelled(int row, const char* label)
{
    set_window_cursor(row, 1);
    print_here(label);
    print_here(decoded_text);
}

}  // namespace

int show_cmos_data_view(int row, int col)
{
    WindowRecord* view = open_shadowed_window(row, col, row + 12, col + 46);
    if (view == nullptr)
        return 0;
    print_title(5, colour_scheme.bar_attr, "CMOS data %s", image_status);

    describe_diskette_drive('A');
    print_at(0, 1, decoded_text);
    describe_diskette_drive('B');
    print_at(1, 1, decoded_text);
    describe_fixed_disk('C');
    print_at(2, 1, decoded_text);
    describe_fixed_disk('D');
    print_at(3, 1, decoded_text);

    describe_memory_size('B');
    print_labelled(4, BASE_MEMORY_LABEL);
    describe_memory_size('E');
    print_labelled(5, EXTENDED_MEMORY_LABEL);
    describe_memory_size('U');
    print_labelled(6, USABLE_EXTENDED_MEMORY_LABEL);
    describe_video_adapter();
    print_labelled(7, VIDEO_ADAPTER_LABEL);
    describe_coprocessor();
    print_labelled(8, COPROCESSOR_LABEL);

    // The clock hook drives one clock at a time: the main one gives way to the view's.
    print_at(9, 1, TIME_LABEL);
    if (clock_running)
        clock_off();
    clock_on(row + 10, col + 9, colour_scheme.window_attr);

    describe_cmos_date();
    print_labelled(10, DATE_LABEL);

    wait_any_key();

    clock_off();
    if (clock_running)
        clock_on(CLOCK_ROW, CLOCK_COL, colour_scheme.backdrop_attr);
    close_window(view);
    return 0;
}
