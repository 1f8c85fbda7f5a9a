#include "app/dos_disk_view.h"

#include <cstdint>

#include "app/cmos_image.h"
#include "app/cmos_map.h"
#include "app/colour_scheme.h"
#include "app/commands.h"
#include "app/shadowed_window.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/keyboard.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

constexpr int DRIVE_C = 2;  // 0 = A:
constexpr int DRIVE_D = 3;

// Fields of the parameter block.
constexpr int SPECIAL_FUNCTIONS = 0;
constexpr int DEVICE_TYPE = 1;
constexpr int CYLINDERS = 4;
constexpr int SECTORS_PER_TRACK = 20;
constexpr int HEADS = 22;

// Bit 0 clear: the device's own parameters, which need no medium in the drive.
constexpr int DEFAULT_DEVICE_PARAMETERS = 0x00;

constexpr int FIXED_DISK_TYPE = 5;

int block_word(int offset)
{
    return int16_t(device_parameters[offset] | (device_parameters[offset + 1] << 8));
}

// The drive's heading on heading_row and its geometry on the three rows below, or the two
// error lines from error_row on.
void show_drive(int drive, int heading_row, int error_row)
{
    char letter = char('A' + drive);
    device_parameters[SPECIAL_FUNCTIONS] = DEFAULT_DEVICE_PARAMETERS;
    if (ioctl_get_device_params(drive, device_parameters) != 0) {
        print_at(error_row, 1, "Error reading");
        printf_at(error_row + 1, 1, "drive %c: parameters.", letter);
        return;
    }
    int type = device_parameters[DEVICE_TYPE];
    // A fixed disk D: that the CMOS does not know is a second partition of the first disk.
    bool logical = drive == DRIVE_D && type == FIXED_DISK_TYPE &&
                   (cmos_image.bytes[CMOS_FIXED_DISK_TYPES] & 0x0F) == 0;
    printf_at_attr(heading_row, 1, colour_scheme.emphasis_attr, "%s%s %c:", device_type_text(type),
                   logical ? " (logical)" : "", letter);
    printf_at(heading_row + 1, 2, "Cylinders     : %.4d", block_word(CYLINDERS));
    printf_at(heading_row + 2, 2, "Heads         : %.2d", block_word(HEADS));
    printf_at(heading_row + 3, 2, "Sectors/track : %.2d", block_word(SECTORS_PER_TRACK));
}

}  // namespace

const char* device_type_text(int device_type)
{
    switch (device_type) {
    case 1:
    case 2:
    case 3:
    case 4:
        return "Floppy disk";
    case FIXED_DISK_TYPE:
        return "Fixed disk";
    case 6:
        return "Tape drive";
    default:
        return "Unknown device";
    }
}

int show_dos_disk_view(int row, int col)
{
    WindowRecord* window = open_shadowed_window(row, col, row + 10, col + 28);
    if (window == nullptr)
        return 0;
    // One block serves both requests: D:'s answer overwrites C:'s.
    show_drive(DRIVE_C, 0, 1);
    show_drive(DRIVE_D, 5, 5);
    wait_any_key();
    close_window(window);
    return 0;
}
