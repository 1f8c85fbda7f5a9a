#include "app/data_file.h"

#include "app/cmos_image.h"
#include "app/colour_scheme.h"
#include "app/hex_dump.h"
#include "app/shadowed_window.h"
#include "lib/entry/input_fields.h"
#include "lib/entry/text_routines.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/key_codes.h"
#include "lib/machine/screen_driver.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

// The name dialog common to the three commands. Returns 1 with the dialog open and the name,
// trimmed and in capitals, in the state's file_name once its drive has answered; 0 when the
// command ends here (Esc, or a drive that cannot be read), with the dialog already closed.
int ask_file_name(int row, int col, WindowRecord** dialog)
{
    copy_text(app_state.file_name, DEFAULT_DATA_FILE_NAME);
    *dialog = open_shadowed_window(row, col, row + 5, col + 29);
    if (*dialog == nullptr)
        return 0;
    print_at(1, 1, "Enter CMOS data file name:");
    set_window_cursor(2, 1);
    int key = window_edit_text(app_state.file_name, DATA_FILE_NAME_MAX);
    trim_text(app_state.file_name);
    upper_case_text(app_state.file_name);
    cursor_hidden();
    if (key == KEY_ESC) {
        flash_status(OUTCOME_ABORTED);
        close_window(*dialog);
        return 0;
    }
    // A name without a drive goes to the current one, which must answer as well. A first
    // character that is no drive letter gives a drive number that DOS refuses.
    int drive = app_state.file_name[1] == ':' ? app_state.file_name[0] - 'A' : current_drive();
    if (!drive_ready(drive)) {
        error_box("Error, drive not ready !");
        close_window(*dialog);
        return 0;
    }
    return 1;
}

// A device may hand its data over in pieces; a disk file gives it in one read.
int read_up_to(int handle, uint8_t* buffer, int count)
{
    int total = 0;
    while (total < count) {
        int got = file_read(handle, count - total, buffer + total);
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

// The read step of Read CMOS file and Write file to CMOS, dialog included. 1 when the image
// now holds the file's data (a checksum warning included), 0 when nothing was loaded.
int load_data_file(int row, int col)
{
    WindowRecord* dialog;
    if (!ask_file_name(row, col, &dialog))
        return 0;
    int handle = file_open(app_state.file_name, OPEN_FOR_READING);
    if (handle < 0) {
        error_box("File not found !");
        close_window(dialog);
        return 0;
    }
    // Read aside first: a file too short to be a CMOS image must not leave half of one behind.
    // Longer images (128 or 256 bytes) begin with the 64 bytes of the AT.
    uint8_t data[CMOS_IMAGE_SIZE];
    int count = read_up_to(handle, data, CMOS_IMAGE_SIZE);
    file_close(handle);
    if (count < CMOS_IMAGE_SIZE) {
        error_box("Error, file is shorter than 64 bytes !");
        close_window(dialog);
        return 0;
    }
    mem_move(cmos_image.bytes, data, CMOS_IMAGE_SIZE);
    flash_status(OUTCOME_DONE);
    copy_text(image_status, STATUS_CHANGED);
    show_hex_dump();
    if (checksum_differs())
        error_box("Warning, CMOS checksum is not OK !");
    close_window(dialog);
    return 1;
}

}  // namespace

int read_cmos_file(int row, int col)
{
    load_data_file(row, col);
    return 0;
}

int save_cmos_file(int row, int col)
{
    WindowRecord* dialog;
    if (!ask_file_name(row, col, &dialog))
        return 0;
    // Opened, not created, when it exists: a longer file keeps its bytes after the first 64.
    int handle = file_open(app_state.file_name, OPEN_FOR_WRITING);
    if (handle < 0)
        handle = file_create(app_state.file_name, NORMAL_FILE);
    if (handle < 0) {
        error_box("Cannot open file !");
        close_window(dialog);
        return 0;
    }
    // The file is written all the same: it keeps what the image holds.
    if (checksum_differs())
        error_box("Warning, CMOS checksum is not OK !");
    int written = file_write(handle, CMOS_IMAGE_SIZE, cmos_image.bytes);
    int closed = file_close(handle);
    if (written < CMOS_IMAGE_SIZE || closed == -1)
        error_box("Error, file not saved completely !");
    else
        flash_status(OUTCOME_DONE);
    close_window(dialog);
    return 0;
}

int write_file_to_cmos(int row, int col)
{
    // A failed read leaves the image as it was; the chip is not to get that instead.
    if (load_data_file(row, col))
        write_image_to_cmos(&cmos_image);
    return 0;
}
