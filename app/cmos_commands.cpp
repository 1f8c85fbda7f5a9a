#include "app/cmos_commands.h"

#include "app/cmos_image.h"
#include "app/colour_scheme.h"
#include "app/menu_tree.h"
#include "app/start_up.h"
#include "lib/entry/text_routines.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/key_codes.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/screen_clock.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

int restore_original_cmos(int, int)
{
    copy_text(image_status, STATUS_ORIGINAL);
    // The original goes back with its own checksum; reading back shows what the chip now holds.
    write_image_to_cmos(&original_image);
    read_cmos_into_image();
    flash_status(OUTCOME_DONE);
    return 0;
}

int update_cmos(int, int)
{
    write_image_to_cmos(&cmos_image);
    flash_status(OUTCOME_DONE);
    return 0;
}

// The image equals the chip again, but the title keeps " (changed)" after an unwritten edit.
int read_cmos(int, int)
{
    read_cmos_into_image();
    flash_status(OUTCOME_DONE);
    return 0;
}

int reboot_machine(int row, int col)
{
    // A key typed before the question was asked must not answer it.
    flush_keys();
    WindowRecord* box =
        open_window(row, col, row + 2, col + 49, 0x47, 0x47, colour_scheme.shadow_attr,
                    WF_FRAME | WF_SHADOW | WF_SHADOW_ATTR);
    if (box != nullptr) {
        print_title(0, 0x0C, "Checking for strong will");
        print_at(0, 1, "Press ENETER to reboot (anything else aborts)");
    }
    if (get_key() == KEY_ENTER) {
        // Nothing is put back first: POST rebuilds the vectors, the screen and the keyboard.
        poke_word(BIOS_DATA_SEGMENT, RESET_FLAG_OFFSET, 0);
        far_jump(RESET_SEGMENT, RESET_OFFSET);
    }
    flash_status(OUTCOME_ABORTED);
    close_window(box);
    return 0;
}

int toggle_clock(int, int)
{
    // The flag changes first, so that it and the hook agree again when the handler returns.
    clock_running = clock_running ? 0 : 1;
    if (clock_running) {
        clock_on(CLOCK_ROW, CLOCK_COL, colour_scheme.backdrop_attr);
        copy_text(clock_item_text, CLOCK_ITEM_OFF);
    } else {
        clock_off();
        copy_text(clock_item_text, CLOCK_ITEM_ON);
    }
    return 0;
}
