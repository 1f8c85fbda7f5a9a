#include "app/hex_dump.h"

#include "app/app_state.h"
#include "app/colour_scheme.h"
#include "app/start_up.h"
#include "lib/entry/number_routines.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

// Screen rectangle of the panel; its interior is 4 rows of 55 columns.
constexpr int DUMP_TOP = 19;
constexpr int DUMP_LEFT = 12;
constexpr int DUMP_BOTTOM = 24;
constexpr int DUMP_RIGHT = 68;

constexpr const char* ROW_LABELS[4] = {"00:", "10:", "20:", "30:"};

}  // namespace

void show_hex_dump()
{
    select_window(dump_window);

    // The frame is drawn again in full, which also wipes the previous (longer or shorter) title.
    set_frame_style(&DUMP_FRAME_STYLE);
    draw_frame(DUMP_TOP, DUMP_LEFT, DUMP_BOTTOM, DUMP_RIGHT, colour_scheme.dump_attr);
    set_frame_style(&DEFAULT_FRAME_STYLE);

    print_title(0, colour_scheme.dump_attr, "CMOS hex dump %s", image_status);

    for (int row = 0; row < 4; ++row)
        print_at_attr(row, DUMP_LABEL_COLUMN, colour_scheme.menu_attr, ROW_LABELS[row]);

    char digits[3];
    for (int i = 0; i < CMOS_IMAGE_SIZE; ++i)
        print_at(i / DUMP_BYTES_PER_ROW,
                 DUMP_FIRST_BYTE_COLUMN + DUMP_BYTE_STEP * (i % DUMP_BYTES_PER_ROW),
                 byte_to_hex2(cmos_image.bytes[i], digits));
}
