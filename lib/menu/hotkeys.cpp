#include "lib/menu/hotkeys.h"

#include "lib/machine/screen_driver.h"
#include "lib/menu/menu_record.h"
#include "lib/window/text_output.h"

namespace {

// Only A-Z fold: the hotkeys are single-byte characters of the PC's code page.
int lower_char(int ch) { return (ch >= 'A' && ch <= 'Z') ? ch + ('a' - 'A') : ch; }

// Position of the first character of `text` whose lower-case form is `hotkey`, or -1.
int hotkey_position(int hotkey, const char* text)
{
    if (hotkey == 0)
        return -1;
    for (int i = 0; text[i] != 0; ++i) {
        if (lower_char(uint8_t(text[i])) == hotkey)
            return i;
    }
    return -1;
}

}  // namespace

void paint_hotkey(int hotkey, const char* text, int attr, int row, int col)
{
    int pos = hotkey_position(hotkey, text);
    if (pos >= 0)
        screen_driver.fill_attr(row, col + pos, attr, 1);
}

void paint_hotkey_in_window(int hotkey, const char* text, int attr, int row, int col)
{
    int pos = hotkey_position(hotkey, text);
    if (pos >= 0)
        paint_attr(row, col + pos, attr, 1);
}

namespace {

bool taken(const char* keys, int count, int ch)
{
    for (int i = 0; i < count && keys[i] != 0; ++i) {
        if (uint8_t(keys[i]) == ch)
            return true;
    }
    return false;
}

// The first character of `text` not yet taken, in lower case; 0 when there is none.
int free_character(const char* text, const char* keys, int count)
{
    for (int i = 0; text[i] != 0; ++i) {
        int ch = lower_char(uint8_t(text[i]));
        if (!taken(keys, count, ch))
            return ch;
    }
    return 0;
}

}  // namespace

int derive_bar_hotkeys(const char* const* items, int count, char* keys)
{
    for (int i = 0; i < count; ++i) {
        keys[i] = 0;
        if (items[i][0] == 0) {
            keys[i] = HOTKEY_NONE;
            continue;
        }
        int ch = free_character(items[i], keys, i);
        if (ch == 0) {
            // The bar paints and matches every position of the string, so clear them all.
            for (int j = 0; j <= count; ++j)
                keys[j] = 0;
            return 0;
        }
        keys[i] = char(ch);
    }
    keys[count] = 0;
    return 1;
}

void derive_list_hotkeys(const char* const* items, int count, uint32_t* mask, char* keys)
{
    for (int i = 0; i <= count; ++i)
        keys[i] = 0;
    for (int i = 0; i < count; ++i) {
        keys[i] = char(free_character(items[i], keys, i));
        if (items[i][0] == 0 || (*mask & (1UL << i)) != 0)
            keys[i] = HOTKEY_NONE;
        if (items[i][0] == 0)
            *mask |= 1UL << i;
    }
}

int find_hotkey(const char* keys, int key)
{
    for (int i = 0; keys[i] != 0; ++i) {
        if (keys[i] != HOTKEY_NONE && uint8_t(keys[i]) == key)
            return i;
    }
    return -1;
}
