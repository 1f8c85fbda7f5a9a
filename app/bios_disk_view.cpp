#include "app/bios_disk_view.h"

#include <cstdint>

#include "app/colour_scheme.h"
#include "app/commands.h"
#include "app/shadowed_window.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/keyboard.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

constexpr int FIRST_FIXED_DISK = 0x80;
constexpr int SECOND_FIXED_DISK = 0x81;
constexpr int CARRY_FLAG = 0x01;

// The drive's values on the three rows below heading_row.
void show_geometry(int heading_row, const BiosDiskAnswer* answer)
{
    printf_at(heading_row + 1, 2, "Cylinders       : %u", unsigned(answer->cylinders));
    printf_at(heading_row + 2, 2, "Heads           : %u", unsigned(answer->heads));
    printf_at(heading_row + 3, 2, "Sectors/track   : %u", unsigned(answer->sectors));
}

}  // namespace

void query_bios_disk(int drive, BiosDiskAnswer* answer)
{
    RegisterBlock registers = {};
    registers.ax = 0x0800;
    registers.dx = uint16_t(drive);
    int flags = call_interrupt(0x13, &registers, &registers);
    int ch = registers.cx >> 8;
    int cl = registers.cx & 0xFF;
    answer->failed = (flags & CARRY_FLAG) != 0;
    // CL's top two bits are bits 8 and 9 of the cylinder number.
    answer->cylinders = ch + ((cl >> 6) & 0x03) * 256;
    answer->heads = (registers.dx >> 8) + 1;
    answer->sectors = cl & 0x3F;
    answer->disks = registers.dx & 0xFF;
}

int show_bios_disk_view(int row, int col)
{
    BiosDiskAnswer answer;
    query_bios_disk(FIRST_FIXED_DISK, &answer);
    if (answer.failed) {
        error_box("Disk controller is reports error.");
        return 0;
    }
    WindowRecord* window = open_shadowed_window(row, col, row + 10, col + 34);
    if (window == nullptr)
        return 0;
    print_at_attr(0, 1, colour_scheme.emphasis_attr, "Fixed disk C:");
    show_geometry(0, &answer);

    if (answer.disks == 1) {
        // No second physical disk; a logical D: may still exist (the DOS view tells).
        print_at_attr(6, 1, colour_scheme.emphasis_attr, "Fixed disk D: is not available");
        print_at_attr(7, 10, colour_scheme.emphasis_attr, "(physical)");
    } else {
        query_bios_disk(SECOND_FIXED_DISK, &answer);
        print_at_attr(5, 1, colour_scheme.emphasis_attr, "Fixed disk D:");
        if (answer.failed)
            print_at(6, 2, "Error reading");
        else
            show_geometry(5, &answer);
    }
    wait_any_key();
    close_window(window);
    return 0;
}
