#include "lib/entry/choice_fields.h"

#include "lib/entry/number_routines.h"
#include "lib/entry/text_routines.h"
#include "lib/machine/dos_bios.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/screen_driver.h"
#include "lib/window/text_output.h"

namespace {

// Wide enough for any 16-bit value, so a shorter one wipes what a longer one left.
constexpr char SPIN_BLANKS[] = "      ";

void show_choice(char* scratch, int row, int column, int attribute, const char* entry)
{
    copy_text(scratch, entry);
    write_screen_attr(row, column, attribute, scratch);
}

}  // namespace

int choice_field(char* scratch, int row, int column, int attribute, int highlight,
                 char* const* list)
{
    if (list == nullptr || list[0] == nullptr)
        return 0;
    const int width = text_length(list[0]);
    int current = 0;
    int key = 0;

    if (fields_display_only) {
        show_choice(scratch, row, column, attribute, list[0]);
    } else {
        int last = 0;
        while (list[last + 1] != nullptr)
            ++last;
        for (;;) {
            show_choice(scratch, row, column, attribute, list[current]);
            fill_attr(row, column, highlight, width);
            key = read_key();
            if (key == KEY_TAB)
                current = current == last ? 0 : current + 1;
            else if (key == KEY_SHIFT_TAB)
                current = current == 0 ? last : current - 1;
            else
                break;
        }
    }

    fill_attr(row, column, attribute, width);
    // The chosen text moves to the front, so the next call starts on it.
    mem_swap(list[current], list[0], width);
    return key;
}

int spin_field(int row, int column, int attribute, int highlight, int16_t* value, int16_t minimum,
               int16_t maximum, int16_t step)
{
    int key = 0;
    int width;
    for (;;) {
        if (!fields_display_only) {
            if (key == KEY_TAB)
                *value = int16_t(*value + step);
            else if (key == KEY_SHIFT_TAB)
                *value = int16_t(*value - step);
            // Past either end the value goes to the opposite end, not on by the overshoot.
            if (*value > maximum)
                *value = minimum;
            if (*value < minimum)
                *value = maximum;
        }
        const char* text = int_to_text(*value);
        width = text_length(text);
        print_screen_attr(row, column, attribute, SPIN_BLANKS);
        print_screen_attr(row, column, attribute, text);
        if (fields_display_only)
            break;
        fill_attr(row, column, highlight, width);
        key = read_key();
        if (key != KEY_TAB && key != KEY_SHIFT_TAB)
            break;
    }
    fill_attr(row, column, attribute, width);
    return key;
}
