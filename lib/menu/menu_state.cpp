#include "lib/menu/menu_state.h"

#include "lib/machine/sound.h"

KeyCode last_key = 0;
int handler_result = 0;
int list_menu_mode = 0;
MenuRecord* list_menu = nullptr;
int list_reentry = 0;
int list_start = 0;

void reset_menu_state()
{
    last_key = 0;
    handler_result = 0;
    list_menu_mode = 0;
    list_menu = nullptr;
    list_reentry = 0;
    list_start = 0;
}

void menu_error_tones()
{
    sound_tone(2000, 2);
    sound_tone(500, 2);
}
