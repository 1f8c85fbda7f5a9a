#include "app/disk_table_view.h"

#include <cstdint>
#include <cstdio>

#include "app/colour_scheme.h"
#include "app/commands.h"
#include "app/field_decoding.h"
#include "app/shadowed_window.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/key_codes.h"
#include "lib/machine/keyboard.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

constexpr int ENTRY_SIZE = 16;
constexpr int RESERVED_TYPE = 15;

// Where the two vectors lie in the interrupt vector table (offset word, then segment word).
constexpr int VECTOR_41H = 0x41 * 4;
constexpr int VECTOR_46H = 0x46 * 4;

// Offsets of the fields in a table entry.
constexpr int ENTRY_CYLINDERS = 0;
constexpr int ENTRY_HEADS = 2;
constexpr int ENTRY_PRECOMPENSATION = 5;
constexpr int ENTRY_SECTORS = 14;

// clang-format off
constexpr const char* LABEL_LINES[5] = {
    "Cylinders :           Cylinders :",
    "Heads     :           Heads     :",
    "Sectors   :           Sectors   :",
    "Pre-comp. :           Pre-comp. :",
    "Size (Kb) :           Size (Kb) :",
};
// clang-format on

constexpr int C_VALUE_COL = 15;
constexpr int D_VALUE_COL = 37;

int block_row(int block) { return 6 * block + 1; }

// The vector points at the entry of the drive's own type; the table starts (t - 1) entries
// before it.
FarPointer table_start(int vector, int type)
{
    FarPointer table;
    table.offset = peek_word(0, vector);
    table.segment = peek_word(0, vector + 2);
    if (type > 1)
        table.offset = (table.offset - (type - 1) * ENTRY_SIZE) & 0xFFFF;
    return table;
}

}  // namespace

void show_disk_type_entry(int entry_offset, FarPointer table, int row, int col)
{
    // The offset sum wraps within the segment, as a real-mode address does.
    int at = table.offset + entry_offset;
    unsigned cylinders = unsigned(peek_word(table.segment, (at + ENTRY_CYLINDERS) & 0xFFFF));
    int heads = peek_byte(table.segment, (at + ENTRY_HEADS) & 0xFFFF);
    int sectors = peek_byte(table.segment, (at + ENTRY_SECTORS) & 0xFFFF);
    int precompensation = int16_t(peek_word(table.segment, (at + ENTRY_PRECOMPENSATION) & 0xFFFF));
    // Halving heads x sectors first drops the odd half kilobyte of each cylinder.
    uint32_t size = uint32_t(cylinders) * uint32_t((heads * sectors) / 2);

    bool valid =
        cylinders >= 100 && cylinders <= 2048 && sectors >= 10 && heads >= 2 && heads <= 16;
    if (!valid) {
        cylinders = 0;
        heads = 0;
        sectors = 0;
        precompensation = 0;
        size = 0;
    }
    printf_at(row + 1, col, "%.4d ", int(cylinders));
    printf_at(row + 2, col, "%.2d ", heads);
    printf_at(row + 3, col, "%.2d ", sectors);
    printf_at(row + 4, col, "%.4d ", precompensation);
    // A size of a million kilobytes has seven digits: in drive D:'s column its trailing blank
    // would land on the frame, so the text stops at the interior's edge.
    char size_text[12];
    snprintf(size_text, sizeof size_text, "%6.6lu ", (unsigned long)size);
    int room = win_right - win_left + 1 - col;
    if (room >= 0 && room < int(sizeof size_text))
        size_text[room] = '\0';
    print_at(row + 5, col, size_text);
}

void show_disk_type_page(int first)
{
    for (int block = 0; block < 3; ++block) {
        int type = first + block;
        int row = block_row(block);
        // The blanks after the number wipe the rest of a "Reserved" shown before.
        if (type == RESERVED_TYPE)
            print_at_attr(row, 23, colour_scheme.emphasis_attr, "Reserved");
        else
            printf_at_attr(row, 23, colour_scheme.emphasis_attr, "%.3d     ", type);
        show_disk_type_entry((type - 1) * ENTRY_SIZE, disk_table_c, row, C_VALUE_COL);
        show_disk_type_entry((type - 1) * ENTRY_SIZE, disk_table_d, row, D_VALUE_COL);
    }
}

int show_disk_table_view(int row, int col)
{
    WindowRecord* window = open_shadowed_window(row, col, row + 20, col + 45);
    if (window == nullptr)
        return 0;
    print_title(5, colour_scheme.bar_attr, "Use PgUp, PgDn, Home and End");

    // The working copy's types, so that an edited but unwritten type moves the table too.
    disk_table_c = table_start(VECTOR_41H, describe_fixed_disk('C'));
    disk_table_d = table_start(VECTOR_46H, describe_fixed_disk('D'));
    printf_at_attr(0, 1, colour_scheme.bar_attr, "Drive C: (%.4X:%.4X)", disk_table_c.segment,
                   disk_table_c.offset);
    printf_at_attr(0, 23, colour_scheme.bar_attr, "Drive D: (%.4X:%.4X)", disk_table_d.segment,
                   disk_table_d.offset);

    for (int block = 0; block < 3; ++block) {
        int top = block_row(block);
        print_at_attr(top, 18, colour_scheme.emphasis_attr, "TYPE");
        for (int line = 0; line < 5; ++line)
            print_at(top + 1 + line, 3, LABEL_LINES[line]);
    }

    int first = DISK_TYPE_FIRST_PAGE;
    show_disk_type_page(first);
    for (;;) {
        int key = read_key();
        if (key == KEY_ESC)
            break;
        if (key == KEY_HOME) {
            if (first == DISK_TYPE_FIRST_PAGE)
                continue;
            first = DISK_TYPE_FIRST_PAGE;
        } else if (key == KEY_END) {
            if (first == DISK_TYPE_LAST_PAGE)
                continue;
            first = DISK_TYPE_LAST_PAGE;
        } else if (key == KEY_PGUP) {
            if (first == DISK_TYPE_FIRST_PAGE)
                continue;
            first -= 3;
        } else if (key == KEY_PGDN) {
            if (first == DISK_TYPE_LAST_PAGE)
                continue;
            first += 3;
        }
        show_disk_type_page(first);
    }

    close_window(window);
    return 0;
}
