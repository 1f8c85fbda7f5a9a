#include "lib/menu/menu_state.h"

#include "lib/machine/sound.h"

constinit MenuState menu_state;

void reset_menu_state() { menu_state = MenuState{}; }

void menu_error_tones()
{
    sound_tone(2000, 2);
    sound_tone(500, 2);
}
