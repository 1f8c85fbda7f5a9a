#include "app/setup_form.h"

#include "app/cmos_image.h"
#include "app/colour_scheme.h"
#include "app/field_decoding.h"
#include "app/hex_dump.h"
#include "app/setup_bytes.h"
#include "app/shadowed_window.h"
#include "lib/entry/choice_fields.h"
#include "lib/entry/number_routines.h"
#include "lib/entry/text_routines.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/key_codes.h"
#include "lib/machine/sound.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

constexpr int FIELD_COLUMN = 22;
constexpr int FIELD_COUNT = 7;
// Wider than the widest choice (13 characters).

struct FormField {
    int row;
    const char* label;
    char* const* list;  // a choice field, or nullptr for a spin field over *value
    int16_t* value;
};

// clang-format off
constexpr FormField FIELDS[FIELD_COUNT] = {
    {3, "Diskette drive A:  -", diskette_a_choices, nullptr},
    {4, "Diskette drive B:  -", diskette_b_choices, nullptr},
    {5, "Fixed disk C: type -", nullptr, &fixed_disk_c_type},
    {6, "Fixed disk D: type -", nullptr, &fixed_disk_d_type},
    {7, "Base memory        -", base_memory_choices, nullptr},
    {8, "Extended memory    -", extended_memory_choices, nullptr},
    {9, "Primary video      -", video_choices, nullptr},
};
// clang-format on

int run_field(const FormField& field)
{
    int row = win_top + field.row;
    int col = win_left + FIELD_COLUMN;
    if (field.list != nullptr)
        return choice_field(app_state.form_scratch, row, col, colour_scheme.window_attr,
                            colour_scheme.field_attr, field.list);
    return spin_field(row, col, colour_scheme.window_attr, colour_scheme.field_attr, field.value, 0,
                      255);
}

}  // namespace

void store_setup_choices()
{
    store_base_memory(text_to_unsigned(base_memory_choices[0]));
    store_extended_memory(text_to_unsigned(extended_memory_choices[0]));
    store_video_code(video_choice_code(video_choices[0]));
    // Asked again now, not taken from what the form showed on opening.
    store_coprocessor(detect_coprocessor() != 0);
    store_diskette_type('A', diskette_choice_type(diskette_a_choices[0]));
    store_diskette_type('B', diskette_choice_type(diskette_b_choices[0]));
    store_fixed_disk_type('C', fixed_disk_c_type);
    store_fixed_disk_type('D', fixed_disk_d_type);
}

int run_setup_form(int row, int col)
{
    WindowRecord* form = open_shadowed_window(row, col, row + 15, col + 56);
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
