// The ten text attributes every screen of ZELTIR draws with, chosen once at start-up.
#pragma once
#include <cstdint>

// Each field holds a PC text attribute in its low byte (background high nibble, foreground
// low nibble).
struct ColourScheme {
    uint16_t shadow_attr;
    uint16_t bar_attr;
    uint16_t bar_select_attr;
    uint16_t menu_attr;
    uint16_t menu_select_attr;
    uint16_t backdrop_attr;
    uint16_t window_attr;
    uint16_t field_attr;
    uint16_t emphasis_attr;
    uint16_t dump_attr;
};

// Monochrome displays (video mode 7) only know normal, bright, underline and reverse.
constexpr ColourScheme MONOCHROME_SCHEME = {
    0x00, 0x70, 0x07, 0x07, 0x01, 0x07, 0x70, 0x07, 0x70, 0x70,
};

constexpr ColourScheme COLOUR_SCHEME = {
    0x08, 0x61, 0x16, 0x71, 0x17, 0x70, 0x6F, 0x16, 0x60, 0x70,
};

// The scheme in force; all zero until choose_colour_scheme runs.
extern ColourScheme colour_scheme;

// Picks the monochrome set for video mode 7 and the colour set for every other mode.
void choose_colour_scheme(int mode);
