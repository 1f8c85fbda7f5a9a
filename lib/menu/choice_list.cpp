#include "lib/menu/choice_list.h"

#include "lib/entry/text_routines.h"
#include "lib/machine/key_codes.h"
#include "lib/machine/keyboard.h"
#include "lib/machine/screen_driver.h"
#include "lib/menu/hotkeys.h"
#include "lib/menu/menu_record.h"
#include "lib/menu/menu_state.h"
#include "lib/window/text_output.h"
#include "lib/window/window.h"

namespace {

// The fit test keeps a list 4 columns narrower than the screen, which has at most 255.
constexpr int MAX_LIST_WIDTH = 251;

// The list being run; one at a time, since a list never runs inside another list's key loop
// (handlers run between two list calls).
struct ListRun {
    const char* const* items;
    int count;
    uint32_t mask;
    int width;  // the longest item text
    int normal_attr;
    int highlight_attr;
    int hotkey_attr;
    char keys[MAX_MENU_ITEMS + 1];
};

bool selectable(const ListRun& list, int k) { return (list.mask & (1UL << k)) == 0; }

void highlight(const ListRun& list, int k)
{
    paint_attr(k, 0, list.highlight_attr, list.width + 2);
}

void unhighlight(const ListRun& list, int k)
{
    paint_attr(k, 0, list.normal_attr, list.width + 2);
    paint_hotkey_in_window(uint8_t(list.keys[k]), list.items[k], list.hotkey_attr, k, 1);
}

// The next selectable item from `k` in direction `step`, wrapping around; the caller knows one
// exists (the current item is one).
int step_to(const ListRun& list, int k, int step)
{
    do {
        k = (k + step + list.count) % list.count;
    } while (!selectable(list, k));
    return k;
}

// Every item in the open window: a separator for an empty text, else the text with its hotkey
// marked, in the disabled attribute where the mask disables it.
void draw_items(const ListRun& list, uint32_t disabled_mask, int disabled_attr)
{
    char separator[MAX_LIST_WIDTH + 3];
    fill_text(separator, 0xC4, list.width + 2);
    for (int i = 0; i < list.count; ++i) {
        if (list.items[i][0] == 0) {
            print_window(i, 0, separator);
            continue;
        }
        print_window(i, 1, list.items[i]);
        paint_hotkey_in_window(uint8_t(list.keys[i]), list.items[i], list.hotkey_attr, i, 1);
        if (disabled_mask & (1UL << i))
            paint_attr(i, 0, disabled_attr, list.width + 2);
    }
}

// The item that `key` moves the selection to from `k`; *done when the key ends the list (a
// hotkey, or Left and Right in a menu). A key that does nothing sounds the error tones.
int answer_key(const ListRun& list, int k, int key, int menu_mode, bool* done)
{
    switch (key) {
    case KEY_UP:
        unhighlight(list, k);
        return step_to(list, k, -1);
    case KEY_DOWN:
        unhighlight(list, k);
        return step_to(list, k, 1);
    case KEY_HOME:
        unhighlight(list, k);
        return step_to(list, list.count - 1, 1);
    case KEY_END:
        unhighlight(list, k);
        return step_to(list, 0, -1);
    case KEY_LEFT:
    case KEY_RIGHT:
        *done = menu_mode != 0;
        return k;
    default: {
        int match = find_hotkey(list.keys, key);
        if (match >= 0) {
            unhighlight(list, k);
            *done = true;
            return match;
        }
        menu_error_tones();
        return k;
    }
    }
}

}  // namespace

int run_choice_list(const char* const* items, int item_count, uint32_t disabled_mask, int top,
                    int left, int normal_attr, int highlight_attr, int disabled_attr,
                    int frame_attr, int shadow_attr, int window_flags)
{
    int reentry = list_reentry;
    int menu_mode = list_menu_mode;
    MenuRecord* menu = list_menu;
    list_reentry = 0;
    list_menu_mode = 0;
    list_menu = nullptr;

    // The hotkey string and the disabled-items mask hold one slot per item.
    if (item_count > MAX_MENU_ITEMS)
        return -1;

    ListRun list;
    list.items = items;
    list.count = item_count;
    list.mask = disabled_mask;
    list.normal_attr = normal_attr;
    list.highlight_attr = highlight_attr;
    list.hotkey_attr = normal_attr | 0x08;
    derive_list_hotkeys(items, item_count, &list.mask, list.keys);

    list.width = 0;
    for (int i = 0; i < item_count; ++i) {
        int len = text_length(items[i]);
        if (len > list.width)
            list.width = len;
    }

    if (left + list.width + 4 > int(screen_cols) || top + item_count + 2 > int(screen_rows)) {
        return -1;
    }

    int k = 0;
    WindowRecord* window = nullptr;
    if (!(reentry && menu_mode && menu != nullptr)) {
        window = open_window(top, left, top + item_count + 1, left + list.width + 3, normal_attr,
                             frame_attr, shadow_attr, window_flags);
        if (window == nullptr)
            return -1;  // no memory for the saved cells: nothing shown
        draw_items(list, disabled_mask, disabled_attr);
        if (menu_mode)
            k = list_start;
    } else {
        k = list_start;
        window = menu->window;
        select_window(window);
        print_window(k, 1, items[k]);
    }

    while (k < item_count && !selectable(list, k))
        ++k;
    if (k < item_count)
        highlight(list, k);

    for (;;) {
        last_key = get_key();
        if (last_key == KEY_ENTER || last_key == KEY_ESC)
            break;
        if (k >= item_count)
            continue;
        bool done = false;
        k = answer_key(list, k, last_key, menu_mode, &done);
        highlight(list, k);
        if (done)
            break;
    }

    if (menu_mode && menu != nullptr) {
        menu->window = window;
    } else {
        close_window(window);
    }
    if (last_key == KEY_ESC || k >= item_count)
        return 0;
    return k + 1;
}
