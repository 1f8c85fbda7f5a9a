#include "app/setup_form.h"

#include "app/cmos_image.h"
#include "app/colour_scheme.h"
#include "app/field_decoding.h"
#include "app/hex_dump.h"
#include "lib/entry/choice_fields.h"
#include "lib/entry/number_routines.h"
#include "lib/entry/text_routines.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/key_codes.h"
#include "lib/machine/sound.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

constexpr int DISKETTE_TYPES = 0x10;
constexpr int FIXED_DISK_TYPES = 0x12;
constexpr int EQUIPMENT = 0x14;
constexpr int BASE_MEMORY = 0x15;
constexpr int EXTENDED_MEMORY = 0x17;
constexpr int EXTENDED_TYPE_C = 0x19;
constexpr int EXTENDED_TYPE_D = 0x1A;
constexpr int USABLE_EXTENDED_MEMORY = 0x30;
constexpr int INFO_FLAGS = 0x33;

constexpr int EQUIPMENT_DRIVE_A = 0x01;
constexpr int EQUIPMENT_COPROCESSOR = 0x02;
constexpr int EQUIPMENT_VIDEO = 0x30;
constexpr int EQUIPMENT_TWO_DRIVES = 0x40;
// What the form leaves of the equipment byte before it sets the diskette bits again.
constexpr int EQUIPMENT_KEPT = 0x3E;
constexpr int INFO_640K_BASE = 0x80;

// A fixed-disk type from 15 on lives in the extended type byte alone.
constexpr int EXTENDED_TYPE_NIBBLE = 15;

constexpr int FORM_FLAGS = WF_FRAME | WF_SHADOW | WF_SHADOW_ATTR;
constexpr int FIELD_COLUMN = 22;
constexpr int FIELD_COUNT = 7;
// Wider than the widest choice (13 characters).
constexpr int SCRATCH_SIZE = 20;

struct FormField {
    int row;
    const char* label;
    char** list;  // a choice field, or nullptr for a spin field over *value
    int* value;
};

constexpr FormField FIELDS[FIELD_COUNT] = {
    {3, "Diskette drive A:  -", diskette_a_choices, nullptr},
    {4, "Diskette drive B:  -", diskette_b_choices, nullptr},
    {5, "Fixed disk C: type -", nullptr, &fixed_disk_c_type},
    {6, "Fixed disk D: type -", nullptr, &fixed_disk_d_type},
    {7, "Base memory        -", base_memory_choices, nullptr},
    {8, "Extended memory    -", extended_memory_choices, nullptr},
    {9, "Primary video      -", video_choices, nullptr},
};

char scratch[SCRATCH_SIZE];

int run_field(const FormField& field)
{
    int row = win_top + field.row;
    int col = win_left + FIELD_COLUMN;
    if (field.list != nullptr)
        return choice_field(scratch, row, col, colour_scheme.window_attr, colour_scheme.field_attr,
                            field.list);
    return spin_field(row, col, colour_scheme.window_attr, colour_scheme.field_attr, field.value,
                      0, 255);
}

// The choice texts differ in one character each: position 2 for the diskettes, 4 for video.
int diskette_type(const char* choice)
{
    switch (choice[2]) {
    case '6': return 1;  // " 360K"
    case '2': return 2;  // "1.2M "
    case '0': return 3;  // "720K "
    case '4': return 4;  // "1.44M"
    default: return 0;   // "None "
    }
}

int video_bits(const char* choice)
{
    switch (choice[4]) {
    case '4': return 0x10;  // "CGA 40 Column"
    case '8': return 0x20;  // "CGA 80 Column"
    case 'u': return 0x30;  // "Hercules/MDA "
    default: return 0x00;   // "EGA/VGA/PGA  "
    }
}

void store_word(int address, int value)
{
    cmos_image.bytes[address] = uint8_t(value);
    cmos_image.bytes[address + 1] = uint8_t(value >> 8);
}

}  // namespace

void store_setup_choices()
{
    uint8_t* image = cmos_image.bytes;

    int base = text_to_unsigned(base_memory_choices[0]);
    image[INFO_FLAGS] &= uint8_t(~INFO_640K_BASE);
    if (base == 640)
        image[INFO_FLAGS] |= INFO_640K_BASE;
    store_word(BASE_MEMORY, base);

    int extended = text_to_unsigned(extended_memory_choices[0]);
    store_word(EXTENDED_MEMORY, extended);
    store_word(USABLE_EXTENDED_MEMORY, extended);

    image[EQUIPMENT] = uint8_t((image[EQUIPMENT] & ~EQUIPMENT_VIDEO) | video_bits(video_choices[0]));
    // Asked again now, not taken from what the form showed on opening.
    image[EQUIPMENT] &= uint8_t(~EQUIPMENT_COPROCESSOR);
    if (detect_coprocessor() != 0)
        image[EQUIPMENT] |= EQUIPMENT_COPROCESSOR;

    image[EQUIPMENT] &= EQUIPMENT_KEPT;
    image[DISKETTE_TYPES] = 0;
    if (int type = diskette_type(diskette_a_choices[0])) {
        image[EQUIPMENT] |= EQUIPMENT_DRIVE_A;
        image[DISKETTE_TYPES] |= uint8_t(type << 4);
    }
    if (int type = diskette_type(diskette_b_choices[0])) {
        image[EQUIPMENT] |= EQUIPMENT_TWO_DRIVES;
        image[DISKETTE_TYPES] |= uint8_t(type);
    }

    // The extended type bytes get every type, also those that fit the nibble.
    int c_type = fixed_disk_c_type;
    int d_type = fixed_disk_d_type;
    int c_nibble = c_type < EXTENDED_TYPE_NIBBLE ? c_type : EXTENDED_TYPE_NIBBLE;
    int d_nibble = d_type < EXTENDED_TYPE_NIBBLE ? d_type : EXTENDED_TYPE_NIBBLE;
    image[FIXED_DISK_TYPES] = uint8_t((c_nibble & 0x0F) << 4 | (d_nibble & 0x0F));
    image[EXTENDED_TYPE_C] = uint8_t(c_type);
    image[EXTENDED_TYPE_D] = uint8_t(d_type);
}

int run_setup_form(int row, int col)
{
    WindowRecord* form = open_window(row, col, row + 15, col + 56, colour_scheme.window_attr,
                                     colour_scheme.window_attr, colour_scheme.shadow_attr,
                                     FORM_FLAGS);
    if (form == nullptr)
        return 0;
    // The first pass only paints the fields; interaction starts when it comes back to field 1.
    fields_display_only = 1;
    print_at_attr(0, 1, colour_scheme.bar_attr,
                  "Arrows select a field, Tab and Shift+Tab choose data,");
    print_at_attr(1, 1, colour_scheme.bar_attr, "ENTER accepts and  Esc aborts any changes.");
    for (const FormField& field : FIELDS)
        print_at(field.row, 1, field.label);
    print_at(11, 1, "Math coprocessor is");
    print_at(11, 21, detect_coprocessor() != 0 ? "installed" : "not installed");
    print_at(12, 1, "Time and date will be copied from DOS data.");

    int field = 0;
    for (;;) {
        int key = run_field(FIELDS[field]);
        if (key == KEY_UP || key == KEY_LEFT) {
            field = field == 0 ? FIELD_COUNT - 1 : field - 1;
        } else if (key == KEY_ESC) {
            // The lists and values keep what was chosen; the image does not.
            flash_status(OUTCOME_ABORTED);
            close_window(form);
            return 0;
        } else if (key == KEY_ENTER) {
            break;
        } else if (field == FIELD_COUNT - 1) {
            fields_display_only = 0;
            field = 0;
        } else {
            ++field;
        }
    }

    sound_tone(4000, 4);
    store_setup_choices();
    copy_text(image_status, STATUS_CHANGED);
    show_hex_dump();
    flash_status(OUTCOME_DONE);
    close_window(form);
    return 0;
}
