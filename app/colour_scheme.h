// The ten text attributes every screen of ZELTIR draws with, chosen once at start-up.
#pragma once
#include <cstdint>

#include "app/app_state.h"

// ColourScheme and the scheme in force, colour_scheme (all zero until choose_colour_scheme
// runs): app_state.h.

// Monochrome displays (video mode 7) only know normal, bright, underline and reverse.
constexpr ColourScheme MONOCHROME_SCHEME = {
    0x00, 0x70, 0x07, 0x07, 0x01, 0x07, 0x70, 0x07, 0x70, 0x70,
};

constexpr ColourScheme COLOUR_SCHEME = {
    0x08, 0x61, 0x16, 0x71, 0x17, 0x70, 0x6F, 0x16, 0x60, 0x70,
};

// Picks the monochrome set for video mode 7 and the colour set for every other mode.
void choose_colour_scheme(int mode);
