#include "lib/menu/menu_bar.h"

#include "lib/entry/text_routines.h"
#include "lib/machine/key_codes.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/screen_driver.h"
#include "lib/menu/hotkeys.h"
#include "lib/menu/menu_state.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

void close_menu_window(MenuRecord* menu)
{
    close_window(menu->window);
    menu->window = nullptr;
}

int longest_item(const MenuRecord* menu)
{
    int width = 0;
    for (int i = 0; i < menu->item_count; ++i) {
        int len = text_length(menu->items[i]);
        if (len > width)
            width = len;
    }
    return width;
}

// The bar's row in its attribute, each item followed by two spaces from column 1 with its
// hotkey marked; columns[i] receives where item i starts.
void draw_bar(const MenuRecord* bar, const char* keys, int hotkey_attr, int* columns)
{
    const int row = bar->top_row;
    screen_driver.fill_attr(row, 0, bar->normal_attr, screen_cols);
    set_cursor(row, 1);
    for (int i = 0; i < bar->item_count; ++i) {
        columns[i] = screen_col;
        print_screen_here_attr(bar->normal_attr, bar->items[i]);
        print_screen_here_attr(bar->normal_attr, "  ");
    }
    for (int i = 0; i < bar->item_count; ++i) {
        paint_hotkey(uint8_t(keys[i]), bar->items[i], hotkey_attr, row, columns[i]);
    }
}

// A pull-down just below the bar's row, its frame one column left of the item at `column`, or
// moved left as far as the screen's right edge needs.
void place_pull_down(MenuRecord* pull_down, int bar_row, int column)
{
    int width = longest_item(pull_down);
    pull_down->top_row = int16_t(bar_row + 1);
    if (column + width + 3 < int(screen_cols)) {
        pull_down->left_col = int16_t(column - 1);
    } else {
        pull_down->left_col = int16_t(screen_cols - width - 4);
    }
}

}  // namespace

void run_menu_bar(MenuRecord* bar)
{
    char keys[MAX_BAR_ITEMS + 1];
    int columns[MAX_BAR_ITEMS];
    int count = bar->item_count;
    if (count > MAX_BAR_ITEMS)
        return;  // one hotkey and column slot per item
    int row = bar->top_row;
    int hotkey_attr = bar->normal_attr | 0x08;
    derive_bar_hotkeys(bar->items, count, keys);

    draw_bar(bar, keys, hotkey_attr, columns);

    int k = 0;
    bool open = true;
    int selected = bar->selected;
    if (selected < 0 && -selected <= count) {
        k = -selected - 1;
        open = false;
    } else if (selected > 0 && selected <= count) {
        k = selected - 1;
    }

    for (;;) {
        screen_driver.fill_attr(row, columns[k], bar->highlight_attr, text_length(bar->items[k]));

        MenuRecord* pull_down = bar->sub_menus[k];
        place_pull_down(pull_down, row, columns[k]);
        bar->selected = int8_t(k + 1);

        if (open) {
            run_pull_down(pull_down);
        } else {
            last_key = get_key();
        }

        if (last_key == KEY_ESC) {
            bar->selected = 0;
            return;
        }
        if (last_key == KEY_LEFT || last_key == KEY_RIGHT) {
            screen_driver.fill_attr(row, columns[k], bar->normal_attr, text_length(bar->items[k]));
            paint_hotkey(uint8_t(keys[k]), bar->items[k], hotkey_attr, row, columns[k]);
            k += last_key == KEY_LEFT ? -1 : 1;
        } else if (last_key == KEY_ENTER || last_key == KEY_DOWN) {
            if (open)
                return;
            open = true;
        } else {
            if (open)
                return;
            int match = find_hotkey(keys, last_key);
            if (match >= 0) {
                screen_driver.fill_attr(row, columns[k], bar->normal_attr,
                                        text_length(bar->items[k]));
                paint_hotkey(uint8_t(keys[k]), bar->items[k], hotkey_attr, row, columns[k]);
                k = match;
                open = true;
            } else {
                menu_error_tones();
            }
        }
        if (k < 0)
            k = count - 1;
        if (k >= count)
            k = 0;
        bar->selected = int8_t(k + 1);
    }
}

void run_pull_down(MenuRecord* menu)
{
    handler_result = 0;
    for (;;) {
        int selected = menu->selected;
        list_start = (selected >= 1 && selected <= menu->item_count) ? selected - 1 : 0;
        list_menu_mode = 1;
        list_menu = menu;
        last_key = 0;

        int chosen = run_choice_list(menu->items, menu->item_count, menu->disabled_mask,
                                     menu->top_row, menu->left_col, menu->normal_attr,
                                     menu->highlight_attr, menu->disabled_attr, menu->frame_attr,
                                     menu->shadow_attr, menu->window_flags);

        if (last_key == KEY_LEFT || last_key == KEY_RIGHT) {
            menu->selected = int8_t(chosen);
            handler_result = -1;
            close_menu_window(menu);
            return;
        }
        if (chosen == 0) {
            close_menu_window(menu);
            return;
        }
        if (chosen < 0)
            return;
        menu->selected = int8_t(chosen);

        int row = menu->top_row + chosen + 1;
        int col = menu->left_col + 1;
        MenuRecord* sub = menu->sub_menus ? menu->sub_menus[chosen - 1] : nullptr;
        MenuHandler handler = menu->handlers ? menu->handlers[chosen - 1] : nullptr;
        if (sub != nullptr) {
            sub->top_row = int16_t(row);
            sub->left_col = int16_t(col);
            run_pull_down(sub);
            if (handler_result == -1) {
                close_menu_window(menu);
                return;
            }
            handler_result = 0;
        } else if (handler != nullptr) {
            handler_result = handler(row, col);
            if (handler_result != 0) {
                close_menu_window(menu);
                return;
            }
        } else {
            close_menu_window(menu);
            return;
        }
        last_key = 0;
        list_reentry = 1;
    }
}
